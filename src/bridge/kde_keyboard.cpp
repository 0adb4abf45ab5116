// SPDX-License-Identifier: GPL-3.0-or-later
// The Plasma source of the keyboard layout. KWin builds its keymap from kxkbrc's [Layout]
// group (filling empty entries from the XKB_DEFAULT_* variables, as this does) and tells which
// of its layouts is active over DBus; the answer arrives by signal, so no action ever waits on
// the bus.
#include <cstdlib>
#include <memory>

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QStandardPaths>

#include "keyboard_sources.h"

namespace qb::detail {

namespace {

const QString kdeKeyboardService = QStringLiteral("org.kde.keyboard");
const QString kdeKeyboardPath = QStringLiteral("/Layouts");
const QString kdeKeyboardInterface = QStringLiteral("org.kde.KeyboardLayouts");

// kxkbrc keeps lists comma-separated, which QSettings reads as a list.
std::string entry(const QSettings& settings, const char* key) {
    return settings.value(QLatin1String(key)).toStringList().join(QLatin1Char(',')).toStdString();
}

std::string orEnvironment(std::string value, const char* variable) {
    if (value.empty()) {
        if (const char* fallback = std::getenv(variable)) {
            value = fallback;
        }
    }
    return value;
}

} // namespace

class KdeLayoutIndex : public QObject {
    Q_OBJECT
public:
    KdeLayoutIndex() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(kdeKeyboardService, kdeKeyboardPath, kdeKeyboardInterface,
                    QStringLiteral("layoutChanged"), this, SLOT(layoutChanged(uint)));
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(QDBusMessage::createMethodCall(
                                            kdeKeyboardService, kdeKeyboardPath,
                                            kdeKeyboardInterface, QStringLiteral("getLayout"))),
                                        this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* call) {
                    const QDBusPendingReply<uint> reply = *call;
                    // A signal that came first is newer than this answer.
                    if (reply.isValid() && !known_) {
                        index_ = reply.value();
                        known_ = true;
                    }
                    call->deleteLater();
                });
    }

    [[nodiscard]] uint index() const { return index_; }

private Q_SLOTS:
    void layoutChanged(uint index) {
        index_ = index;
        known_ = true;
    }

private:
    uint index_ = 0;
    bool known_ = false;
};

namespace {

class KdeKeyboardSource final : public KeyboardSource {
public:
    std::optional<LetterKeys> letters() override {
        readSettings();
        if (!layouts_) {
            return std::nullopt;
        }
        KeyboardLayouts layouts = *layouts_;
        layouts.active = index_.index();
        if (layouts.active >= layouts.layouts.size()) {
            layouts.active = 0;
        }
        return compiler_.letters(layouts);
    }

private:
    // Re-read when kxkbrc changed: this runs on every key action.
    void readSettings() {
        const QString path =
            QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kxkbrc"));
        const QFileInfo info(path);
        const QDateTime changed = info.exists() ? info.lastModified() : QDateTime();
        if (read_ && path == path_ && changed == changed_ && info.size() == size_) {
            return;
        }
        read_ = true;
        path_ = path;
        changed_ = changed;
        size_ = info.size();
        layouts_.reset();
        std::string layout = orEnvironment({}, "XKB_DEFAULT_LAYOUT");
        std::string variant = orEnvironment({}, "XKB_DEFAULT_VARIANT");
        KeyboardLayouts layouts;
        layouts.rules = orEnvironment({}, "XKB_DEFAULT_RULES");
        layouts.model = orEnvironment({}, "XKB_DEFAULT_MODEL");
        layouts.options = orEnvironment({}, "XKB_DEFAULT_OPTIONS");
        if (!path.isEmpty()) {
            QSettings settings(path, QSettings::IniFormat);
            settings.beginGroup(QStringLiteral("Layout"));
            if (const std::string list = entry(settings, "LayoutList"); !list.empty()) {
                layout = list;
                variant = entry(settings, "VariantList");
            }
            // KWin's own default model; options count only once the user took them over.
            layouts.model = orEnvironment(entry(settings, "Model"), "XKB_DEFAULT_MODEL");
            if (layouts.model.empty()) {
                layouts.model = "pc104";
            }
            if (settings.value(QStringLiteral("ResetOldOptions"), false).toBool()) {
                layouts.options = orEnvironment(entry(settings, "Options"), "XKB_DEFAULT_OPTIONS");
            }
        }
        layouts.layouts = splitXkbLayouts(layout, variant);
        if (!layouts.layouts.empty()) {
            layouts_ = layouts;
        }
    }

    KdeLayoutIndex index_;
    bool read_ = false;
    QString path_;
    QDateTime changed_;
    qint64 size_ = -1;
    std::optional<KeyboardLayouts> layouts_;
    LayoutCompiler compiler_;
};

} // namespace

std::unique_ptr<KeyboardSource> kdeKeyboardSource() {
    return std::make_unique<KdeKeyboardSource>();
}

} // namespace qb::detail

#include "kde_keyboard.moc"
