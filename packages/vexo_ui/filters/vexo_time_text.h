#pragma once

// Times of day as the user types them, "HH:MM". VexoTimeText checks and normalises such texts;
// VexoTimeInputFormatter is the edit rule of a time input: digits only, the colon placed by itself,
// impossible times refused as they are typed. dateOnly drops the time of a date.
//
//     VexoTimeText::parseMinutes("7:30");               // 450
//     VexoTimeText::normalize(" 9 ");                   // "09:00"
//     VexoTimeText::normalize("24:00", true);           // "24:00", the end of the day
//     VexoTimeInputFormatter{}({"12:", {3, 3}}, {"12:7", {4, 4}});  // refused: the old value

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_ui/controls/vexo_text_controller.h"

namespace vexo {

struct VexoTimeText {
    static constexpr int minutesPerDay = 24 * 60;

    // Minutes of the day of a complete "H:MM" or "HH:MM" (trimmed): 0 .. 1439, or 1440 for "24:00"
    // when allowEndOfDay; none for anything else.
    static std::optional<int> parseMinutes(const QString &text, bool allowEndOfDay = false);
    // "HH:MM" from a complete or partial time ("9", "9:", "9:5"; trimmed); none when empty or not a
    // time of day.
    static std::optional<QString> normalize(const QString &text, bool allowEndOfDay = false);
    // Replaces the controller's text with its normalised form (the caret at the end); leaves it alone
    // when it cannot be normalised or already is.
    static void normalizeController(VexoTextController &controller, bool allowEndOfDay = false);
};

// Given the value before an edit and the value the edit made, the value a time input shows: the
// edit's digits, at most four, with the colon after the hours; an edit that would make an
// impossible time gives back the old value. The caret and selection keep their place among the
// digits (a backward selection stays backward).
struct VexoTimeInputFormatter {
    bool allowEndOfDay = false;
    VexoTextValue operator()(const VexoTextValue &oldValue, const VexoTextValue &newValue) const;
};

// Midnight, local time, of the day `value` falls on as it is read (UTC or local).
DateTime dateOnly(const DateTime &value);
std::optional<DateTime> dateOnly(const std::optional<DateTime> &value);

}  // namespace vexo
