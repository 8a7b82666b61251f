#include "client_supervisor/ui/client_supervisor_text_block.h"

#include <gtest/gtest.h>

#include <QImage>

#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

// The block painted alone at `size`, after the block has been painted as `before` first.
QImage painted(ClientSupervisorTextBlock::Props props, QSize size,
               std::optional<std::pair<ClientSupervisorTextBlock::Props, QSize>> before = std::nullopt) {
    VexoThemeScope scope(VexoThemeData::defaultLight());
    auto *block = new ClientSupervisorTextBlock(before ? before->first : props);
    scope.setChild(block);
    scope.resize(before ? before->second : size);
    (void)scope.grab();
    block->setProps(props);
    scope.resize(size);
    return scope.grab().toImage();
}

TEST(ClientSupervisorTextBlockTest, APaintShowsTheTextAndWidthOfNowNotThoseOfTheLastPaint) {
    const ClientSupervisorTextBlock::Props twoLines{
        .text = u"Оператор будет отключён от обработки вызовов"_s, .size = 13, .maxLines = 2};
    struct Case {
        const char *what;
        ClientSupervisorTextBlock::Props props;
        QSize size;
        ClientSupervisorTextBlock::Props before;
        QSize beforeSize;
    } cases[] = {
        {"another text",
         {.text = u"Перерыв"_s, .size = 13},
         {160, 40},
         {.text = u"Офлайн"_s, .size = 13},
         {160, 40}},
        {"narrower", twoLines, {140, 40}, twoLines, {400, 40}},
        {"wider", twoLines, {400, 40}, twoLines, {140, 40}},
        {"larger type",
         {.text = u"Перерыв"_s, .size = 18},
         {160, 40},
         {.text = u"Перерыв"_s, .size = 12},
         {160, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage fresh = painted(c.props, c.size);
        EXPECT_EQ(painted(c.props, c.size, std::pair(c.before, c.beforeSize)), fresh);
        if (!(c.before == c.props)) {
            EXPECT_NE(painted(c.before, c.size), fresh);
        }
    }
}

}  // namespace
}  // namespace vexo
