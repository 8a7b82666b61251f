#include "client_supervisor/session/client_supervisor_page_memento.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

enum class InboundSort { byDefault, title, callsLost };

constexpr std::array<std::pair<InboundSort, QLatin1StringView>, 3> inboundNames{{
    {InboundSort::byDefault, QLatin1StringView("byDefault")},
    {InboundSort::title, QLatin1StringView("title")},
    {InboundSort::callsLost, QLatin1StringView("callsLost")},
}};

TEST(ClientSupervisorPageMemento, TheSortTextChoosesASortAndOnlyAnExactDescReverses) {
    struct Case {
        std::optional<QString> text;
        InboundSort sort;
        bool ascending;
    };
    for (const Case &c : std::initializer_list<Case>{
             {std::nullopt, InboundSort::byDefault, true},
             {QString(), InboundSort::byDefault, true},
             {QStringLiteral("title"), InboundSort::title, true},
             {QStringLiteral("title:asc"), InboundSort::title, true},
             {QStringLiteral("callsLost:desc"), InboundSort::callsLost, false},
             {QStringLiteral("callsLost:DESC"), InboundSort::callsLost, true},
             {QStringLiteral("callsLost: desc"), InboundSort::callsLost, true},
             {QStringLiteral("callsLost:desc:asc"), InboundSort::callsLost, false},
             {QStringLiteral("Title:asc"), InboundSort::byDefault, true},
             // An unknown name falls back to the default sort, in the order the text names.
             {QStringLiteral("nope:desc"), InboundSort::byDefault, false},
             {QStringLiteral(":desc"), InboundSort::byDefault, false},
         }) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        const auto choice = readClientSupervisorSort(c.text, inboundNames, InboundSort::byDefault);
        EXPECT_EQ(choice.sort, c.sort);
        EXPECT_EQ(choice.ascending, c.ascending);
    }
}

TEST(ClientSupervisorPageMemento, AWrittenSortReadsBackAsItWasWritten) {
    for (const auto &[sort, name] : inboundNames) {
        for (const bool ascending : {true, false}) {
            const ClientSupervisorPageMemento memento(QStringLiteral("q"),
                                                      clientSupervisorSortText(name, ascending), 12.5);
            const auto choice = readClientSupervisorSort(memento.sort(), inboundNames, InboundSort::title);
            EXPECT_EQ(choice.sort, sort);
            EXPECT_EQ(choice.ascending, ascending);
        }
    }
    EXPECT_EQ(clientSupervisorSortText(QStringLiteral("customersTotal"), false),
              QStringLiteral("customersTotal:desc"));
}

TEST(ClientSupervisorPageMemento, AnOffsetThatIsNegativeOrNotFiniteIsKeptAsZero) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (const auto &[given, kept] :
         std::initializer_list<std::pair<double, double>>{{-5, 0},
                                                          {infinity, 0},
                                                          {-infinity, 0},
                                                          {std::numeric_limits<double>::quiet_NaN(), 0},
                                                          {0, 0},
                                                          {240.5, 240.5}}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(clientSupervisorScrollOffset(given), kept);
    }
}

}  // namespace
}  // namespace vexo
