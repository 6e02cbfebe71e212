// Dates, times and date-times parsed from arbitrary text under arbitrary patterns and under the
// named formats: never a crash, results are either invalid or valid throughout, and a valid date
// renders and parses back to itself.
#include "FuzzInput.h"

#include <VessaCore/VDateTime.h>

static VString text(std::string_view bytes) {
    return VString::fromUtf8(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
}

static void checkDate(const VDate& date) {
    if (!date.isValid())
        return;
    FUZZ_CHECK(date.year() >= 1 && date.year() <= 9999);
    FUZZ_CHECK(VDate::fromString(date.toString(Vessa::ISODate), Vessa::ISODate) == date);
    (void)date.toString(Vessa::TextDate);
    (void)date.toString(Vessa::RFC2822Date);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t selector = in.byte();
    const int baseYear = 1900 + static_cast<int>(in.byte()) - 128;

    if (selector & 0x80) {
        // Named formats: the text is the whole rest.
        const auto format = static_cast<Vessa::DateFormat>(selector % 4);
        const VString value = text(in.rest());
        checkDate(VDate::fromString(value, format));
        const VTime time = VTime::fromString(value, format);
        if (time.isValid())
            (void)time.toString(format);
        const VDateTime dateTime = VDateTime::fromString(value, format);
        if (dateTime.isValid()) {
            checkDate(dateTime.date());
            FUZZ_CHECK(dateTime.time().isValid());
            (void)dateTime.toString(format);
            (void)dateTime.toMSecsSinceEpoch();
        }
        return 0;
    }

    // A pattern, then the text to read with it.
    const VString pattern = text(in.piece('\0'));
    const VString value = text(in.rest());
    checkDate(VDate::fromString(value, pattern, baseYear));
    const VTime time = VTime::fromString(value, pattern);
    if (time.isValid())
        (void)time.toString(pattern);
    const VDateTime dateTime = VDateTime::fromString(value, pattern, baseYear);
    if (dateTime.isValid()) {
        checkDate(dateTime.date());
        FUZZ_CHECK(dateTime.time().isValid());
        (void)dateTime.toString(pattern);
        (void)dateTime.toString(Vessa::ISODateWithMs);
    }
    return 0;
}
