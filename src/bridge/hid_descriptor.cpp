// SPDX-License-Identifier: GPL-3.0-or-later
// The item grammar of the HID specification (6.2.2), read the way hid-core reads it
// (hid_open_report in drivers/hid/hid-core.c): the same limits, padding fields that only
// advance the offset, a Usage Page given after its usages applying to them.
#include "hid_descriptor.h"

#include <algorithm>

namespace qb::detail {

namespace {

// hid-core's limits.
constexpr std::size_t maxUsages = 12288;
constexpr std::uint32_t maxReportSize = 256;
// Works out to 131064 bits. addField compares a report's running total with it after each main
// item, so the limit covers all the fields of one id together.
constexpr std::uint32_t maxReportBits = (16384 - 1) * 8; // HID_MAX_BUFFER_SIZE with the id byte
constexpr std::size_t maxStack = 4;                      // HID_GLOBAL_STACK_SIZE

// State that lasts from one main item to the next until an item replaces it. Push and Pop copy it
// whole, the report id included.
struct Globals {
    std::uint32_t usagePage = 0;
    std::int32_t logicalMinimum = 0;
    std::int32_t logicalMaximum = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// One usage waiting for the next main item. The size is kept so that completeUsages can tell a
// value whose page came from the globals from one that brought its own.
struct LocalUsage {
    std::uint32_t value = 0;
    std::uint8_t size = 0; // of its item: 4 bytes carry their own page
};

struct Item {
    std::uint8_t type = 0; // 0 main, 1 global, 2 local
    std::uint8_t tag = 0;
    std::uint8_t size = 0;
    std::uint32_t udata = 0;
    std::int32_t sdata = 0;
};

// The next short item at `at`; false at a long item or one cut short.
bool readItem(std::span<const std::uint8_t> bytes, std::size_t& at, Item& item) {
    // The caller must ensure that `at` is inside the bytes, as the loop in parseReportDescriptor
    // does. The prefix packs three numbers: 0x27 gives size code 3, type 1 and tag 2, a Logical
    // Maximum with four data bytes.
    const std::uint8_t prefix = bytes[at++];
    if (prefix == 0xfe) {
        return false; // a long item: hid-core refuses the descriptor
    }
    item.size = static_cast<std::uint8_t>(prefix & 0x3);
    // Size code 3 stands for four bytes; no short item carries three.
    if (item.size == 3) {
        item.size = 4;
    }
    item.type = static_cast<std::uint8_t>((prefix >> 2) & 0x3);
    item.tag = static_cast<std::uint8_t>(prefix >> 4);
    // `at` is at most the size here, so the subtraction cannot wrap.
    if (bytes.size() - at < item.size) {
        return false;
    }
    std::uint32_t value = 0;
    // The data is little-endian: ff 7f becomes 0x7fff. An item without data reads as 0.
    for (std::size_t i = 0; i < item.size; ++i) {
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    }
    at += item.size;
    item.udata = value;
    // The sign bit sits at the top of the item's own width, so the cast has to match it: the
    // single byte 0x81 gives udata 129 and sdata -127. Which of the two counts is left to the
    // item's handler.
    switch (item.size) {
    case 1:
        item.sdata = static_cast<std::int8_t>(value);
        break;
    case 2:
        item.sdata = static_cast<std::int16_t>(value);
        break;
    default:
        item.sdata = static_cast<std::int32_t>(value);
        break;
    }
    return true;
}

// Fed one item at a time in descriptor order. Global and local items only change state; a main
// item turns that state into fields and drops the local part. After a false from item() the state
// may be half updated, so parsing has to stop there.
class Parser {
public:
    bool item(const Item& item) {
        switch (item.type) {
        case 0:
            return main(item);
        case 1:
            return global(item);
        case 2:
            return local(item);
        default:
            return false; // reserved
        }
    }

    bool finish() const { return depth_ == 0; }
    std::vector<HidReport> reports() && { return std::move(reports_); }

private:
    bool global(const Item& item) {
        switch (item.tag) {
        case 0x0: // Usage Page
            globals_.usagePage = item.udata;
            return true;
        case 0x1:
            globals_.logicalMinimum = item.sdata;
            return true;
        case 0x2: // as hid-core: signed only when the minimum is negative
            // The minimum therefore has to come first. With a minimum of 0 the byte 0xff is kept
            // as 255; with a minimum of -127 it would be kept as -1.
            globals_.logicalMaximum =
                globals_.logicalMinimum < 0 ? item.sdata : static_cast<std::int32_t>(item.udata);
            return true;
        case 0x7:
            globals_.reportSize = item.udata;
            return globals_.reportSize <= maxReportSize;
        case 0x8:
            globals_.reportId = item.udata;
            // Id 0 is kept for descriptors that number no reports, and the upper bound lets
            // report() narrow the id to a byte without loss.
            return globals_.reportId != 0 && globals_.reportId < 256;
        case 0x9:
            globals_.reportCount = item.udata;
            // With the size limit this keeps size times count at or below 256 * 12288 = 3145728,
            // so the sum in addField cannot overflow 32 bits.
            return globals_.reportCount <= maxUsages;
        case 0xa: // Push
            if (stack_.size() >= maxStack) {
                return false;
            }
            stack_.push_back(globals_);
            return true;
        case 0xb: // Pop
            if (stack_.empty()) {
                return false;
            }
            // Everything set since the matching Push is undone, so the fields that follow may
            // belong to another report id again.
            globals_ = stack_.back();
            stack_.pop_back();
            return true;
        default: // physical range, unit, unit exponent: no bearing on positions
            return item.tag <= 0x6;
        }
    }

    bool addUsage(std::uint32_t value, std::uint8_t size) {
        if (usages_.size() >= maxUsages) {
            return false;
        }
        // A short usage gets the page in force now: 0x30 under page 0x01 is stored as 0x00010030.
        // completeUsages may still replace that page. A four-byte usage is stored unchanged.
        if (size <= 2) {
            value = (globals_.usagePage << 16) | (value & 0xffff);
        }
        usages_.push_back({value, size});
        return true;
    }

    bool local(const Item& item) {
        switch (item.tag) {
        case 0x0: // Usage
            return addUsage(item.udata, item.size);
        case 0x1: // Usage Minimum
            usageMinimum_ = item.udata;
            return true;
        case 0x2: // Usage Maximum: every usage from the minimum
            // Under page 0x09 a range from 1 to 2 adds 0x00090001 and 0x00090002. A minimum above
            // the maximum adds nothing, and the limit in addUsage ends a huge range early.
            for (std::uint32_t usage = usageMinimum_; usage <= item.udata; ++usage) {
                if (!addUsage(usage, item.size)) {
                    return false;
                }
                // Incrementing the largest value would wrap to 0 and the loop would start over.
                if (usage == 0xffffffffU) {
                    break;
                }
            }
            return true;
        default: // designators, strings, delimiters
            return true;
        }
    }

    // A Usage Page declared after usages of one or two bytes applies to them (hid-core's
    // hid_concatenate_last_usage_page).
    void completeUsages() {
        // Walks back from the newest usage and stops at the first short one that already has the
        // current page, so older usages keep theirs. For page 0x09, usage 1, page 0x01, usage
        // 0x30, the last one matches at once and the button stays on page 0x09. With usage 0x30
        // followed by page 0x01, the stored page is replaced.
        for (auto it = usages_.rbegin(); it != usages_.rend(); ++it) {
            if (it->size > 2) {
                continue;
            }
            if ((it->value >> 16) == globals_.usagePage) {
                break;
            }
            it->value = (globals_.usagePage << 16) | (it->value & 0xffff);
        }
    }

    // Input, output and feature reports may share an id, so both type and id are compared. The
    // reference points into reports_ and holds until the next report is added.
    HidReport& report(HidReportType type) {
        const auto id = static_cast<std::uint8_t>(globals_.reportId);
        for (HidReport& r : reports_) {
            if (r.type == type && r.id == id) {
                return r;
            }
        }
        reports_.push_back(HidReport{type, id, 0, {}});
        return reports_.back();
    }

    bool addField(HidReportType type, std::uint32_t flags) {
        const bool badRange = globals_.logicalMinimum < 0
                                  ? globals_.logicalMaximum < globals_.logicalMinimum
                                  : static_cast<std::uint32_t>(globals_.logicalMaximum) <
                                        static_cast<std::uint32_t>(globals_.logicalMinimum);
        if (badRange) {
            return false;
        }
        HidReport& r = report(type);
        // Main items of one report follow each other without gaps, so the field starts where the
        // total stood. Two 1-bit buttons take bits 0 and 1, six bits of padding end at 8, and two
        // 16-bit axes then start at 8 and 24.
        const std::uint32_t offset = r.bits;
        r.bits += globals_.reportSize * globals_.reportCount;
        if (r.bits > maxReportBits) {
            return false;
        }
        // The bits are already counted above, which keeps later offsets right although no field is
        // recorded.
        if (usages_.empty()) {
            return true; // padding
        }
        const bool constant = (flags & 0x1) != 0;
        const bool variable = (flags & 0x2) != 0;
        const bool relative = (flags & 0x4) != 0;
        for (std::uint32_t i = 0; i < globals_.reportCount; ++i) {
            HidField field;
            field.bitOffset = offset + i * globals_.reportSize;
            field.bitSize = globals_.reportSize;
            field.constant = constant;
            field.relative = relative;
            if (variable && !constant) {
                // When there are fewer usages than elements, the last one repeats: three elements
                // with X and Y become X, Y, Y. Array and constant elements keep usage 0.
                field.usage = usages_[std::min<std::size_t>(i, usages_.size() - 1)].value;
            }
            r.fields.push_back(field);
        }
        return true;
    }

    bool main(const Item& item) {
        // Has to come before addField, which copies the usages into the fields, because the page
        // may have changed since they were read.
        completeUsages();
        bool ok = true;
        switch (item.tag) {
        case 0x8:
            ok = addField(HidReportType::input, item.udata);
            break;
        case 0x9:
            ok = addField(HidReportType::output, item.udata);
            break;
        case 0xb:
            ok = addField(HidReportType::feature, item.udata);
            break;
        case 0xa: // Collection
            ++depth_;
            break;
        case 0xc: // End Collection
            ok = depth_ > 0;
            depth_ = ok ? depth_ - 1 : 0;
            break;
        default:
            ok = false;
            break;
        }
        // Local items belong to one main item. Clearing them after collections too keeps a
        // collection's own usage from being given to the first field inside it.
        usages_.clear();
        usageMinimum_ = 0;
        return ok;
    }

    Globals globals_;
    std::vector<Globals> stack_;
    std::vector<LocalUsage> usages_;
    std::uint32_t usageMinimum_ = 0;
    int depth_ = 0;
    std::vector<HidReport> reports_;
};

// The position must match as well as the usage, so a report with the right usages in another
// layout does not pass.
bool fieldIs(const HidReport& report, std::uint32_t usage, std::uint32_t bitOffset,
             std::uint32_t bitSize, bool relative) {
    return std::any_of(report.fields.begin(), report.fields.end(), [&](const HidField& f) {
        return f.usage == usage && f.bitOffset == bitOffset && f.bitSize == bitSize &&
               f.relative == relative && !f.constant;
    });
}

} // namespace

// One bad item rejects the whole descriptor, reports already gathered included. Empty input is
// accepted and gives an empty list.
std::optional<std::vector<HidReport>> parseReportDescriptor(std::span<const std::uint8_t> bytes) {
    Parser parser;
    std::size_t at = 0;
    while (at < bytes.size()) {
        Item item;
        if (!readItem(bytes, at, item) || !parser.item(item)) {
            return std::nullopt;
        }
    }
    if (!parser.finish()) {
        return std::nullopt;
    }
    return std::move(parser).reports();
}

// The pointer leads into the caller's vector and is valid as long as that vector is neither
// changed nor destroyed.
const HidReport* findReport(const std::vector<HidReport>& reports, HidReportType type,
                            std::uint8_t id) noexcept {
    for (const HidReport& report : reports) {
        if (report.type == type && report.id == id) {
            return &report;
        }
    }
    return nullptr;
}

// Further fields in the report do not matter, but each of these four must match exactly: an 8-bit
// X at bit 8 fails, and so does an absolute one.
bool genericPointerFromTouchReport(const HidReport& report) noexcept {
    return fieldIs(report, usageButton1, 0, 1, false) &&
           fieldIs(report, usageButton2, 1, 1, false) && fieldIs(report, usageX, 8, 16, true) &&
           fieldIs(report, usageY, 24, 16, true);
}

} // namespace qb::detail
