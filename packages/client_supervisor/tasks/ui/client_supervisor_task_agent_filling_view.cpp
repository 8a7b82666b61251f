#include "client_supervisor/tasks/ui/client_supervisor_task_agent_filling_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "client_supervisor/ui/client_supervisor_agent_transfer_group_row.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_header.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_layout.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_panel.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/dnd/vexo_drag_source.h"
#include "vexo_ui/dnd/vexo_drop_target.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {
namespace {

using AgentRow = ClientSupervisorTaskEditorAgentRow;
using AgentGroup = ClientSupervisorTaskEditorAgentGroup;

QString flagOf(bool included) {
    return included ? QStringLiteral("true") : QStringLiteral("false");
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QHBoxLayout *bareRow(QWidget *owner) {
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

// Group identity and rows in order: the same structure keeps the line widgets, so a drag that is
// running keeps its source.
QStringList structureOf(const QList<AgentGroup> &groups) {
    QStringList structure;
    for (const AgentGroup &group : groups) {
        structure.append(QStringLiteral("d:") + group.departmentId.value_or(QString()) + u'/' + group.title);
        for (const AgentRow &row : group.rows) structure.append(QStringLiteral("a:") + row.userId);
    }
    return structure;
}

}  // namespace

QString formatFillingDuration(Duration duration) {
    const qint64 total =
        std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    if (hours == 0) return twoDigits(minutes) + u':' + twoDigits(seconds);
    return twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
}

// ---- Statistics cell

FillingStatCell::FillingStatCell(int width, QWidget *parent) : QWidget(parent) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void FillingStatCell::setText(std::optional<QString> text) {
    if (text == text_) return;
    text_ = std::move(text);
    update();
}

QString FillingStatCell::shownText() const {
    return text_ && !text_->isEmpty() ? *text_ : QStringLiteral("—");
}

QFont FillingStatCell::textFont() const {
    VexoTextStyle style = vexoMonospaceTextStyle(theme_.data().toolkitTheme().typography().body);
    style.pixelSize = style_.statSize;
    return style.font();
}

bool FillingStatCell::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void FillingStatCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(theme_.data().colorScheme().textPrimary);
    const QRect box = rect().adjusted(0, 0, -style_.statPadding, 0);
    const Qt::Alignment align = layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight;
    vexoDrawTextLines(painter, box, shownText(), textFont(), style_.statLines, align);
}

// ---- Agent line

AgentFillingRow::AgentFillingRow(const AgentRow &row, bool included, bool enabled, QWidget *parent)
    : QWidget(parent), included_(included) {
    setFixedHeight(style_.rowHeight);
    content_ = new QWidget;
    auto *line = bareRow(content_);
    line->setContentsMargins(style_.rowInset, 0, 0, style_.rule);
    mark_ = new VexoGlyph({.size = style_.markSize}, content_);
    name_ = new ClientSupervisorTextBlock({.size = style_.nameSize, .maxLines = style_.nameLines}, content_);
    calls_ = new FillingStatCell(style_.callsWidth, content_);
    duration_ = new FillingStatCell(style_.durationWidth, content_);
    line->addWidget(mark_, 0, Qt::AlignVCenter);
    line->addSpacing(style_.markGap);
    line->addWidget(name_, 1);
    line->addWidget(calls_);
    line->addWidget(duration_);
    source_ = new VexoDragSource({.child = content_}, this);
    auto *outer = bareRow(this);
    outer->addWidget(source_);
    setRow(row, enabled);
}

void AgentFillingRow::setRow(const AgentRow &row, bool enabled) {
    const QString flag = flagOf(included_);
    setObjectName(QStringLiteral("client-supervisor-task-filling-agent-") + flag + u'-' + row.userId);
    const bool draggable = enabled && row.editable;
    mark_->setProps({.glyph = row.editable ? VexoIcon::dragHandle : VexoIcon::lock,
                     .size = style_.markSize,
                     .color = theme_.data().colorScheme().textSecondary});
    name_->setProps({.text = row.displayName, .size = style_.nameSize, .maxLines = style_.nameLines});
    name_->setToolTip(row.displayName);
    std::optional<QString> calls;
    std::optional<QString> duration;
    if (included_ && row.taskStat) {
        calls = QString::number(row.taskStat->callSuccessful());
        duration = formatFillingDuration(row.taskStat->durationTotal());
    } else if (!included_ && row.globalStat) {
        calls = QString::number(row.globalStat->callsTotal());
        duration = formatFillingDuration(row.globalStat->durationTotal());
    }
    calls_->setText(calls);
    duration_->setText(duration);
    source_->setProps(
        {.child = content_,
         .payload = std::any(AgentFillingPayload{{row.userId}, included_}),
         .enabled = draggable,
         .feedback = VexoDragFeedback::hidden,
         .key = QStringLiteral("client-supervisor-task-filling-feedback-agent-") + flag + u'-' + row.userId});
}

bool AgentFillingRow::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        mark_->setProps({.glyph = mark_->props().glyph,
                         .size = style_.markSize,
                         .color = theme_.data().colorScheme().textSecondary});
        update();
    }
    return QWidget::event(event);
}

void AgentFillingRow::paintEvent(QPaintEvent *) {
    // The rule under the line stays while the line itself is dragged away.
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - style_.rule, width(), style_.rule),
                     theme_.data().colorScheme().divider);
}

// ---- Department line

AgentDepartmentRow::AgentDepartmentRow(const AgentGroup &group, bool included, bool enabled, QWidget *parent)
    : QWidget(parent), included_(included) {
    groupRow_ = new ClientSupervisorAgentTransferGroupRow({});
    source_ = new VexoDragSource({.child = groupRow_}, this);
    auto *outer = bareRow(this);
    outer->addWidget(source_);
    setGroup(group, enabled);
}

void AgentDepartmentRow::setGroup(const AgentGroup &group, bool enabled) {
    const QString flag = flagOf(included_);
    QStringList ids(group.editableUserIds.begin(), group.editableUserIds.end());
    std::sort(ids.begin(), ids.end());
    const bool draggable = enabled && !ids.isEmpty();
    const QString identity = group.departmentId.value_or(group.title);
    setObjectName(QStringLiteral("client-supervisor-task-filling-department-") + flag + u'-' + identity);
    groupRow_->setProps(
        {.label = group.title, .count = static_cast<int>(group.rows.size()), .draggable = draggable});
    source_->setProps({.child = groupRow_,
                       .payload = std::any(AgentFillingPayload{std::move(ids), included_}),
                       .enabled = draggable,
                       .feedback = VexoDragFeedback::hidden,
                       .key = QStringLiteral("client-supervisor-task-filling-feedback-department-") + flag +
                              u'-' + identity});
}

// ---- Panel

AgentFillingPanel::AgentFillingPanel(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    const QString flag = flagOf(props_.included);
    auto *captions = new QWidget;
    auto *captionRow = bareRow(captions);
    callsCaption_ = new ClientSupervisorTextBlock({.text = QStringLiteral("Звонки")}, captions);
    durationCaption_ = new ClientSupervisorTextBlock({.text = QStringLiteral("Длительность")}, captions);
    callsCaption_->setFixedWidth(style_.callsWidth);
    durationCaption_->setFixedWidth(style_.durationWidth);
    captionRow->addWidget(callsCaption_);
    captionRow->addWidget(durationCaption_);
    applyCaptions();
    header_ = new ClientSupervisorAgentTransferHeader(
        {.title = props_.included ? QStringLiteral("Агенты") : QStringLiteral("Доступные"),
         .trailing = captions});

    body_ = new QWidget;
    stack_ = new QStackedLayout(body_);
    empty_ =
        new ClientSupervisorTextBlock({.text = props_.included ? QStringLiteral("В задаче нет агентов")
                                                               : QStringLiteral("Нет доступных агентов"),
                                       .size = style_.emptySize,
                                       .color = &VexoColorScheme::textSecondary,
                                       .maxLines = 2,
                                       .alignment = Qt::AlignHCenter,
                                       .key = QStringLiteral("client-supervisor-task-filling-empty-") + flag},
                                      body_);
    list_ = new QScrollArea(body_);
    list_->setObjectName(QStringLiteral("client-supervisor-task-filling-list-") + flag);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    stack_->addWidget(empty_);
    stack_->addWidget(list_);

    panel_ = new ClientSupervisorAgentTransferPanel({.header = header_, .body = body_});
    target_ = new VexoDropTarget({.child = panel_,
                                  .accepts = [this](const std::any &payload) { return accepts(payload); },
                                  .onHoverChanged = [this](bool hovered) { setHighlighted(hovered); },
                                  .onDropped =
                                      [this](const std::any &payload) {
                                          if (!accepts(payload)) return;
                                          const auto drag = std::any_cast<AgentFillingPayload>(payload);
                                          // The page renders this panel again before the call returns.
                                          const auto onMove = props_.onMove;
                                          if (onMove) onMove(drag.userIds, props_.included);
                                      },
                                  .key = QStringLiteral("client-supervisor-task-filling-target-") + flag},
                                 this);
    auto *outer = bareRow(this);
    outer->addWidget(target_);
    rebuild();
}

AgentFillingPanel::~AgentFillingPanel() = default;

void AgentFillingPanel::setProps(Props props) {
    props.included = props_.included;
    props_ = std::move(props);
    rebuild();
    // A panel that no longer takes the drag over it stops lighting up.
    if (highlighted_ && !props_.enabled) setHighlighted(false);
}

bool AgentFillingPanel::accepts(const std::any &payload) const {
    const auto *drag = std::any_cast<AgentFillingPayload>(&payload);
    return drag && props_.enabled && !drag->userIds.isEmpty() && drag->fromIncluded != props_.included;
}

bool AgentFillingPanel::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyCaptions();
    return QWidget::event(event);
}

void AgentFillingPanel::applyCaptions() {
    for (ClientSupervisorTextBlock *caption : {callsCaption_, durationCaption_}) {
        caption->setProps({.text = caption->props().text,
                           .size = style_.captionSize,
                           .weight = QFont::DemiBold,
                           .color = &VexoColorScheme::textSecondary,
                           .alignment = Qt::AlignRight});
    }
    // Right-aligned over the figures, which keep their own padding.
    callsCaption_->setContentsMargins(0, 0, style_.statPadding, 0);
    durationCaption_->setContentsMargins(0, 0, style_.statPadding, 0);
}

void AgentFillingPanel::rebuild() {
    const QStringList structure = structureOf(props_.groups);
    if (structure != structure_ || !lines_) {
        structure_ = structure;
        rows_.clear();
        if (lines_) {
            // A drop rebuilds the panel while the drag session still holds its source: the old
            // lines go once the event is over.
            QWidget *old = list_->takeWidget();
            old->hide();
            old->deleteLater();
        }
        lines_ = new QWidget;
        lines_->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(lines_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const AgentGroup &group : props_.groups) {
            rows_.push_back(new AgentDepartmentRow(group, props_.included, props_.enabled, lines_));
            column->addWidget(rows_.back());
            for (const AgentRow &row : group.rows) {
                rows_.push_back(new AgentFillingRow(row, props_.included, props_.enabled, lines_));
                column->addWidget(rows_.back());
            }
        }
        column->addStretch(1);
        list_->setWidget(lines_);
    } else {
        std::size_t index = 0;
        for (const AgentGroup &group : props_.groups) {
            static_cast<AgentDepartmentRow *>(rows_[index++])->setGroup(group, props_.enabled);
            for (const AgentRow &row : group.rows)
                static_cast<AgentFillingRow *>(rows_[index++])->setRow(row, props_.enabled);
        }
    }
    stack_->setCurrentWidget(props_.groups.isEmpty() ? static_cast<QWidget *>(empty_) : list_);
}

void AgentFillingPanel::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    panel_->setProps(
        {.header = header_, .body = body_, .highlighted = highlighted, .key = panel_->props().key});
}

// ---- View

AgentFillingView::AgentFillingView(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    included_ = new AgentFillingPanel(
        {.groups = props_.included, .included = true, .enabled = props_.enabled, .onMove = props_.onMove});
    included_->setObjectName(QStringLiteral("client-supervisor-task-filling-included"));
    available_ = new AgentFillingPanel(
        {.groups = props_.available, .included = false, .enabled = props_.enabled, .onMove = props_.onMove});
    available_->setObjectName(QStringLiteral("client-supervisor-task-filling-available"));
    layout_ = new ClientSupervisorAgentTransferLayout({.first = included_, .second = available_}, this);
    auto *outer = bareRow(this);
    outer->addWidget(layout_);
}

void AgentFillingView::setProps(Props props) {
    props_ = std::move(props);
    setObjectName(props_.key);
    included_->setProps(
        {.groups = props_.included, .included = true, .enabled = props_.enabled, .onMove = props_.onMove});
    available_->setProps(
        {.groups = props_.available, .included = false, .enabled = props_.enabled, .onMove = props_.onMove});
}

}  // namespace vexo
