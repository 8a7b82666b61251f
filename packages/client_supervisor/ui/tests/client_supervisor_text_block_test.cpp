#include "client_supervisor/ui/client_supervisor_text_block.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "vexo_ui/controls/vexo_text_lines.h"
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

TEST(ClientSupervisorTextBlockTest, PaintsWhatTheKitsTextLinesPaint) {
    const QString longText = u"Оператор будет отключён от обработки вызовов"_s;
    struct Case {
        const char *what;
        ClientSupervisorTextBlock::Props props;
        QSize size;
    } cases[] = {
        {"left", {.text = u"Перерыв"_s, .size = 12}, {120, 20}},
        {"centred", {.text = u"Оператор не выбран"_s, .size = 13, .alignment = Qt::AlignHCenter}, {300, 60}},
        {"right", {.text = u"+2"_s, .size = 12, .alignment = Qt::AlignRight}, {24, 20}},
        {"bold title", {.text = u"Подразделения"_s, .size = 20, .weight = QFont::DemiBold}, {300, 30}},
        {"two lines, elided", {.text = longText, .size = 13, .maxLines = 2}, {140, 40}},
        {"lower than a line", {.text = u"Перерыв"_s, .size = 13}, {120, 9}},
        {"narrower than the text",
         {.text = u"Перерыв"_s, .size = 13, .alignment = Qt::AlignHCenter},
         {20, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VexoThemeScope scope(VexoThemeData::defaultLight());
        auto *block = new ClientSupervisorTextBlock(c.props);
        scope.setChild(block);
        scope.resize(c.size);
        const QImage painted = scope.grab().toImage();

        // The same block without its text, and the text drawn over it as the kit draws it.
        block->setProps({.size = c.props.size, .weight = c.props.weight});
        QImage background = scope.grab().toImage();
        QPainter painter(&background);
        painter.setPen(block->textColor());
        const int fitting =
            std::max(1, int(block->height() / std::ceil(QFontMetricsF(block->textFont()).height())));
        vexoDrawTextLines(painter, block->geometry(), c.props.text, block->textFont(),
                          std::min(c.props.maxLines, fitting), c.props.alignment);
        painter.end();
        EXPECT_EQ(painted, background);
    }
}

}  // namespace
}  // namespace vexo
