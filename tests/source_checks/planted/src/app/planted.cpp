// Planted faults for the source checks: each check must fail on this tree.
void run(const QString& name) {
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), name});
    std::system(name.toLocal8Bit().constData());
    platform_.openUrl(QUrl(name));
    qb::detail::MouseKeeper::attach(mouse, name.toStdString(), error);
}
void log(const GrabEvent& event) {
    qDebug() << "event" << event.type;
    std::cerr << "key " << shortcut.keyCode() << '\n';
}
