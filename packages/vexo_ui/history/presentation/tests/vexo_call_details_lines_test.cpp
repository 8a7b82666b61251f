#include "vexo_ui/history/presentation/vexo_call_details_lines.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/scoped_time_zone.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"

namespace vexo {
namespace {

TEST(VexoCallDetailsLinesTest, CopyTextAlignsTheValuesAfterTheLongestLabel) {
    const testing::ScopedTimeZone moscow("Europe/Moscow");
    auto data = vexoSampleCallDetailsData();
    data.partyA = {.name = " +79001234567 ", .number = "+79001234567"};
    data.partyB = {.name = "Анна Смирнова", .number = " 101 "};
    data.groupNumber = "  ";
    EXPECT_EQ(vexoCallDetailsCopyText(data), QString::fromUtf8("дата и время  02.06.2025 12:15:00\n"
                                                               "сторона А     +79001234567\n"
                                                               "сторона Б     Анна Смирнова · 101\n"
                                                               "кампания      Входящая линия\n"
                                                               "тип           внешний\n"
                                                               "направление   входящий\n"
                                                               "статус        Завершено стороной А\n"
                                                               "длительность  00:02:05\n"
                                                               "ожидание      00:00:20"));

    // Without a start, "групповой номер" is now the longest label.
    data.start.reset();
    data.groupNumber = "Поддержка";
    data.partyB = {.name = "", .number = "101"};
    EXPECT_EQ(vexoCallDetailsCopyText(data), QString::fromUtf8("сторона А        +79001234567\n"
                                                               "сторона Б        — · 101\n"
                                                               "кампания         Входящая линия\n"
                                                               "групповой номер  Поддержка\n"
                                                               "тип              внешний\n"
                                                               "направление      входящий\n"
                                                               "статус           Завершено стороной А\n"
                                                               "длительность     00:02:05\n"
                                                               "ожидание         00:00:20"));
}

TEST(VexoCallDetailsLinesTest, StatusLineCarriesItsToneAndTimesAreFigures) {
    auto data = vexoSampleCallDetailsData();
    data.statusTone = VexoCallDetailsStatusTone::transfer;
    const auto lines = vexoCallDetailsLines(data);
    for (const auto &line : lines) {
        EXPECT_EQ(line.tone.has_value(), line.label == "статус") << line.label.toStdString();
        EXPECT_EQ(line.monospace,
                  line.label == "дата и время" || line.label == "длительность" || line.label == "ожидание")
            << line.label.toStdString();
    }
}

}  // namespace
}  // namespace vexo
