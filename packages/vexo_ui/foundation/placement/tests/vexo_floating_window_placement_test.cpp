#include "vexo_ui/foundation/placement/vexo_floating_window_placement.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace vexo {

void PrintTo(const VexoFloatingWindowPlacement &p, std::ostream *out) {
    *out << p.size.width() << "x" << p.size.height() << " at (" << p.offset.x() << ", " << p.offset.y()
         << ")";
}

namespace {

using Start = VexoFloatingWindowStart;

TEST(VexoFloatingWindowPlacementTest, FitsStartsAndClampsInsideTheMargin) {
    struct Case {
        const char *name;
        QSizeF host;
        QSizeF size;
        std::optional<QPointF> offset;
        Start start;
        VexoFloatingWindowPlacement placed;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"centred", {1000, 600}, {360, 220}, std::nullopt, Start::centred, {{360, 220}, {320, 190}}},
             {"centred in a narrow host",
              {300, 600},
              {360, 220},
              std::nullopt,
              Start::centred,
              {{276, 220}, {12, 190}}},
             {"bottom left",
              {1000, 600},
              {500, 330},
              std::nullopt,
              Start::bottomLeft,
              {{500, 330}, {12, 258}}},
             {"bottom left in a small host",
              {400, 300},
              {500, 330},
              std::nullopt,
              Start::bottomLeft,
              {{376, 276}, {12, 12}}},
             {"moved: the start no longer counts",
              {1000, 600},
              {360, 220},
              QPointF(100, 100),
              Start::bottomLeft,
              {{360, 220}, {100, 100}}},
             {"dragged past the right edge",
              {1000, 600},
              {360, 220},
              QPointF(900, 100),
              Start::centred,
              {{360, 220}, {628, 100}}},
             {"dragged past the bottom right",
              {1000, 600},
              {500, 330},
              QPointF(2012, 2258),
              Start::bottomLeft,
              {{500, 330}, {488, 258}}},
             {"dragged above the top",
              {1000, 600},
              {360, 220},
              QPointF(100, -50),
              Start::centred,
              {{360, 220}, {100, 12}}},
             {"dragged past the top left",
              {1000, 600},
              {500, 330},
              QPointF(-50, -50),
              Start::bottomLeft,
              {{500, 330}, {12, 12}}},
             {"host smaller than the margins",
              {20, 20},
              {360, 220},
              QPointF(5, 5),
              Start::centred,
              {{0, 0}, {12, 12}}},
             {"host smaller than the margins, not moved",
              {10, 10},
              {500, 330},
              std::nullopt,
              Start::bottomLeft,
              {{0, 0}, {12, 12}}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeVexoFloatingWindow(c.host, c.size, c.offset, 12, c.start), c.placed);
    }
}

}  // namespace
}  // namespace vexo
