/*
 * Prints a record and its notify kind on one line for people to read; the record's operator passes
 * the kind on to the other one.
 */
#include "common/event_record.h"

namespace tallimo {

std::ostream& operator<<(std::ostream& os, NotifyKind kind) {
    switch (kind) {
        case NotifyKind::Once:
            return os << "Once";
        case NotifyKind::Yearly:
            return os << "Yearly";
        case NotifyKind::Monthly:
            return os << "Monthly";
        case NotifyKind::Weekly:
            return os << "Weekly";
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer. The
    // cast to int matters: the underlying type is std::uint8_t, which a stream would print as a
    // character.
    return os << "NotifyKind(" << static_cast<int>(kind) << ")";
}

std::ostream& operator<<(std::ostream& os, const EventRecord& record) {
    return os << "{" << record.startDayNumber << ", " << record.month << "-" << record.day << "-"
              << record.year << ", #" << record.number << ", \"" << record.title << "\", \""
              << record.eventType << "\", notice " << record.noticeDays << " (\""
              << record.noticeDaysText << "\"), \"" << record.notifyWord << "\" "
              << record.notifyKind << "}";
}

}  // namespace tallimo
