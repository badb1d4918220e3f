#pragma once
// The system time in UTC, field by field.

namespace kelm {

struct UtcTime {
    int year, month, day, hour, minute, second, milliseconds;
};

UtcTime utcNow();

}  // namespace kelm
