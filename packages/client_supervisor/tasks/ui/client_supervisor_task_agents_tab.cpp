#include "client_supervisor/tasks/ui/client_supervisor_task_agents_tab.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {
namespace {

using Group = ClientSupervisorTaskEditorAgentGroup;
using AgentRow = ClientSupervisorTaskEditorAgentRow;
using Geometry = ClientSupervisorTaskAgentSettingsGeometry;

const QString keyPrefix = QStringLiteral("client-supervisor-task-agent-settings-");

QString digitsOf(const QString &text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    return digits;
}

Qt::CheckState stateOf(std::optional<bool> value) {
    if (!value) return Qt::PartiallyChecked;
    return *value ? Qt::Checked : Qt::Unchecked;
}

// The value every editable row agrees on, or none when they differ or there is none.
template <class F>
std::optional<bool> agreed(const QList<Group> &groups, F valueOf) {
    std::optional<bool> value;
    bool any = false;
    for (const Group &group : groups) {
        for (const AgentRow &row : group.rows) {
            if (!row.editable || !row.settings) continue;
            const bool own = valueOf(*row.settings);
            if (any && value != own) return std::nullopt;
            value = own;
            any = true;
        }
    }
    return value;
}

bool hasEditableRow(const QList<Group> &groups) {
    for (const Group &group : groups) {
        for (const AgentRow &row : group.rows) {
            if (row.editable && row.settings) return true;
        }
    }
    return false;
}

QFont agentFont(const VexoThemeData &theme, const ClientSupervisorTaskAgentsStyle &style,
                QFont::Weight weight) {
    VexoTextStyle text = theme.toolkitTheme().typography().body;
    text.pixelSize = style.textPixelSize;
    text.weight = weight;
    return text.font();
}

// A cell of fixed width with thin rules on its right and bottom edges as asked, and an optional fill.
class GridCell : public QWidget {
public:
    GridCell(bool rightRule, bool bottomRule, QWidget *parent)
        : QWidget(parent), rightRule_(rightRule), bottomRule_(bottomRule) {}
    void setShaded(bool shaded) {
        shaded_ = shaded;
        update();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VexoColorScheme &colors = theme_.data().colorScheme();
        if (shaded_) painter.fillRect(rect(), colors.surfaceSunken);
        const int rule = style_.rule;
        if (rightRule_) painter.fillRect(QRect(width() - rule, 0, rule, height()), colors.divider);
        if (bottomRule_) painter.fillRect(QRect(0, height() - rule, width(), rule), colors.divider);
    }

private:
    bool rightRule_;
    bool bottomRule_;
    bool shaded_ = false;
    ClientSupervisorTaskAgentsStyle style_;
    VexoThemeCache theme_{this};
};

// Text with room on each side, in at most two lines, the last one cut with an ellipsis.
class AgentText : public QWidget {
public:
    AgentText(QFont::Weight weight, Qt::Alignment alignment, QWidget *parent, std::optional<int> padding = {})
        : QWidget(parent),
          weight_(weight),
          alignment_(alignment),
          padding_(padding.value_or(style_.textPadding)) {}
    void setText(const QString &text) {
        if (text == text_) return;
        text_ = text;
        setToolTip(text);
        setAccessibleName(text);
        update();
    }
    const QString &text() const { return text_; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VexoThemeData &theme = theme_.data();
        painter.setPen(isEnabled() ? theme.colorScheme().textPrimary : theme.colorScheme().textDisabled);
        const QRect box = rect().adjusted(padding_, 0, -padding_, 0);
        vexoDrawTextLines(painter, box, text_, agentFont(theme, style_, weight_), style_.textLines,
                          alignment_);
    }

private:
    QFont::Weight weight_;
    Qt::Alignment alignment_;
    QString text_;
    ClientSupervisorTaskAgentsStyle style_;
    int padding_;
    VexoThemeCache theme_{this};
};

QHBoxLayout *bareRow(QWidget *owner) {
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

// A value cell holding one control centred or stretched.
GridCell *valueCell(QWidget *content, bool stretch, QWidget *parent) {
    auto *cell = new GridCell(true, true, parent);
    auto *row = bareRow(cell);
    if (stretch) {
        row->addWidget(content, 1);
    } else {
        row->addWidget(content, 0, Qt::AlignCenter);
    }
    return cell;
}

}  // namespace

// ---- Geometry

Geometry Geometry::of(double available) {
    const ClientSupervisorTaskAgentsStyle style;
    const double width = std::isfinite(available) && available > 0 ? available : style.unboundedWidth;
    Geometry geometry;
    geometry.valueWidth = std::max(static_cast<int>(std::floor(width / 10)), style.minValueWidth);
    geometry.trailingWidth = static_cast<int>(std::floor(width / 4));
    geometry.nameWidth =
        std::max(static_cast<int>(std::floor(width)) - 4 * geometry.valueWidth - geometry.trailingWidth,
                 style.minNameWidth);
    return geometry;
}

// ---- Numeric cell

ClientSupervisorTaskAgentNumericCell::ClientSupervisorTaskAgentNumericCell(Props props, QWidget *parent)
    : QLineEdit(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextMargins(style_.numericPadding, 0, style_.numericPadding, 0);
    setAttribute(Qt::WA_Hover);
    setText(QString::number(props_.value));
    setAccessibleName(props_.accessibleName);
    setEnabled(props_.enabled);
    // A validator would refuse a whole paste with one stray character: the edit is cleaned instead.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { filterEdit(text); });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        commit_.cancel();
        commitValue();
    });
    applyTheme();
}

void ClientSupervisorTaskAgentNumericCell::setProps(Props props) {
    props_ = std::move(props);
    setObjectName(props_.key);
    setAccessibleName(props_.accessibleName);
    setEnabled(props_.enabled);
    const QString shown = QString::number(props_.value);
    if (!hasFocus() && text() != shown) setText(shown);
}

void ClientSupervisorTaskAgentNumericCell::filterEdit(const QString &text) {
    const QString digits = digitsOf(text);
    if (digits != text) {
        // The caret keeps its place among the digits before it.
        const int caret = static_cast<int>(digitsOf(text.left(cursorPosition())).size());
        setText(digits);
        setCursorPosition(caret);
    }
    commit_ =
        async::Scheduler::current().schedule(style_.commitDelay, alive_.guard([this] { commitValue(); }));
}

void ClientSupervisorTaskAgentNumericCell::commitValue() {
    if (!isEnabled() || !isVisible()) return;
    bool ok = false;
    const qint64 number = text().toLongLong(&ok);
    if (!ok || number < 0 || number == props_.value) return;
    if (auto onChanged = props_.onChanged) onChanged(number);
}

void ClientSupervisorTaskAgentNumericCell::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    commit_.cancel();
    commitValue();
    update();
}

bool ClientSupervisorTaskAgentNumericCell::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    if (event->type() == QEvent::FocusIn) update();
    return QLineEdit::event(event);
}

void ClientSupervisorTaskAgentNumericCell::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    VexoTextStyle text = vexoMonospaceTextStyle(theme.toolkitTheme().typography().body);
    text.pixelSize = style_.numericPixelSize;
    setFont(text.font());
    QPalette palette = this->palette();
    QColor clear = theme.colorScheme().surface;
    clear.setAlpha(0);
    palette.setColor(QPalette::Base, clear);
    palette.setColor(QPalette::Text, theme.colorScheme().textPrimary);
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.colorScheme().textDisabled);
    palette.setColor(QPalette::Highlight, theme.colorScheme().accentSoft);
    palette.setColor(QPalette::HighlightedText, theme.colorScheme().textPrimary);
    setPalette(palette);
}

void ClientSupervisorTaskAgentNumericCell::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    if (!(hasFocus() || (hovered_ && isEnabled()))) return;
    QPainter painter(this);
    const VexoColorScheme &colors = theme_.data().colorScheme();
    painter.fillRect(QRect(style_.numericPadding, height() - style_.rule * 2,
                           width() - 2 * style_.numericPadding, style_.rule),
                     hasFocus() ? colors.accent : colors.borderStrong);
}

void ClientSupervisorTaskAgentNumericCell::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QLineEdit::enterEvent(event);
}

void ClientSupervisorTaskAgentNumericCell::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QLineEdit::leaveEvent(event);
}

// ---- Rows of the table

class ClientSupervisorTaskAgentSettingsView::Row : public QWidget {
public:
    using OnSettings = std::function<void(const QString &, SupervisorTaskAgentSettings)>;

    // A department row.
    Row(const Group &group, QWidget *parent) : QWidget(parent), department_(true) {
        setObjectName(QStringLiteral("client-supervisor-task-editor-department-") +
                      group.departmentId.value_or(group.title));
        setFixedHeight(style_.rowHeight);
        auto *row = bareRow(this);
        name_ = new GridCell(true, true, this);
        name_->setShaded(true);
        title_ = new AgentText(QFont::DemiBold, Qt::AlignLeft, name_);
        title_->setText(group.title);
        bareRow(name_)->addWidget(title_);
        row->addWidget(name_);
        for (int i = 0; i < 4; ++i) {
            auto *cell = new GridCell(true, true, this);
            cell->setShaded(true);
            values_.push_back(cell);
            row->addWidget(cell);
        }
        trailing_ = new GridCell(false, true, this);
        trailing_->setShaded(true);
        row->addWidget(trailing_);
        row->addStretch(1);
    }

    // An agent row.
    Row(const AgentRow &agent, QWidget *parent) : QWidget(parent), department_(false) {
        setObjectName(QStringLiteral("client-supervisor-task-editor-agent-") + agent.userId);
        setFixedHeight(style_.rowHeight);
        auto *row = bareRow(this);
        name_ = new GridCell(true, true, this);
        name_->setObjectName(keyPrefix + agent.userId + QStringLiteral("-first-cell"));
        auto *nameRow = bareRow(name_);
        nameRow->setContentsMargins(style_.textPadding, 0, 0, 0);
        lock_ = new QLabel(name_);
        lock_->setObjectName(keyPrefix + agent.userId + QStringLiteral("-lock"));
        lock_->setToolTip(QStringLiteral("Агент вне доступных подразделений"));
        lock_->setFixedSize(style_.lockSize, style_.lockSize);
        nameRow->addWidget(lock_, 0, Qt::AlignVCenter);
        title_ = new AgentText(QFont::Normal, Qt::AlignLeft, name_);
        nameRow->addWidget(title_, 1);
        row->addWidget(name_);

        active_ = new VexoCheckBox({.onPressed =
                                        [this] {
                                            SupervisorTaskAgentSettings next = settings_;
                                            next.paused = !settings_.paused;
                                            if (change_) change_(next);
                                        },
                                    .key = keyPrefix + agent.userId + QStringLiteral("-active")},
                                   this);
        priority_ = new ClientSupervisorTaskAgentNumericCell({}, this);
        plan_ = new ClientSupervisorTaskAgentNumericCell({}, this);
        managed_ = new VexoCheckBox({.onPressed =
                                         [this] {
                                             SupervisorTaskAgentSettings next = settings_;
                                             next.managed = !settings_.managed;
                                             if (change_) change_(next);
                                         },
                                     .key = keyPrefix + agent.userId + QStringLiteral("-managed")},
                                    this);
        for (auto [control, stretch] : {std::pair<QWidget *, bool>{active_, false},
                                        {priority_, true},
                                        {plan_, true},
                                        {managed_, false}}) {
            auto *cell = valueCell(control, stretch, this);
            values_.push_back(cell);
            row->addWidget(cell);
        }
        trailing_ = new GridCell(false, true, this);
        trailing_->setObjectName(keyPrefix + agent.userId + QStringLiteral("-last-cell"));
        row->addWidget(trailing_);
        row->addStretch(1);
    }

    void setAgent(const AgentRow &agent, bool viewEnabled, const OnSettings &onSettings) {
        const bool enabled = viewEnabled && agent.editable && agent.settings.has_value();
        const SupervisorTaskAgentSettings settings = agent.settings.value_or(SupervisorTaskAgentSettings{});
        const QString id = agent.userId;
        const QString name = agent.displayName;
        lock_->setVisible(!agent.editable);
        title_->setText(name);
        const auto change = [onSettings, id](SupervisorTaskAgentSettings next) {
            if (onSettings) onSettings(id, next);
        };
        active_->setState(settings.paused ? Qt::Unchecked : Qt::Checked);
        active_->setAccessibleName(name + QStringLiteral(" — активен"));
        active_->setEnabled(enabled);
        priority_->setProps({.value = settings.priority,
                             .enabled = enabled,
                             .onChanged =
                                 [change, settings](qint64 value) {
                                     SupervisorTaskAgentSettings next = settings;
                                     next.priority = value;
                                     change(next);
                                 },
                             .accessibleName = name + QStringLiteral(" — приоритет"),
                             .key = keyPrefix + id + QStringLiteral("-priority")});
        priority_->setAccessibleDescription(QString::number(settings.priority));
        plan_->setProps({.value = settings.planSuccessfulCalls,
                         .enabled = enabled,
                         .onChanged =
                             [change, settings](qint64 value) {
                                 SupervisorTaskAgentSettings next = settings;
                                 next.planSuccessfulCalls = value;
                                 change(next);
                             },
                         .accessibleName = name + QStringLiteral(" — план"),
                         .key = keyPrefix + id + QStringLiteral("-plan")});
        managed_->setState(settings.managed ? Qt::Checked : Qt::Unchecked);
        managed_->setAccessibleName(name + QStringLiteral(" — разрешение"));
        managed_->setEnabled(enabled);
        // The boxes read what the last update gave when pressed.
        change_ = change;
        settings_ = settings;
        applyTheme();
    }

    void setGroup(const Group &group) { title_->setText(group.title); }

    void applyGeometry(const Geometry &geometry) {
        name_->setFixedWidth(geometry.nameWidth);
        for (QWidget *cell : values_) cell->setFixedWidth(geometry.valueWidth);
        trailing_->setFixedWidth(geometry.trailingWidth);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) applyTheme();
        return QWidget::event(event);
    }

private:
    void applyTheme() {
        if (!lock_) return;
        const VexoThemeData &theme = theme_.data();
        lock_->setPixmap(VexoIcon::pixmap(VexoIcon::lock, style_.lockSize, theme.colorScheme().textSecondary,
                                          devicePixelRatioF()));
    }

    bool department_;
    ClientSupervisorTaskAgentsStyle style_;
    VexoThemeCache theme_{this};
    GridCell *name_ = nullptr;
    AgentText *title_ = nullptr;
    QLabel *lock_ = nullptr;
    VexoCheckBox *active_ = nullptr;
    ClientSupervisorTaskAgentNumericCell *priority_ = nullptr;
    ClientSupervisorTaskAgentNumericCell *plan_ = nullptr;
    VexoCheckBox *managed_ = nullptr;
    std::vector<QWidget *> values_;
    GridCell *trailing_ = nullptr;
    std::function<void(SupervisorTaskAgentSettings)> change_;
    SupervisorTaskAgentSettings settings_;
};

// ---- The table

namespace {

// A header cell: a label, or a toggle's text above its box.
class HeaderCell : public GridCell {
public:
    HeaderCell(const QString &text, Qt::Alignment alignment, bool trailing, QWidget *parent)
        : GridCell(!trailing, false, parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(style_.headerToggleGap);
        column->addStretch(1);
        if (!trailing) {
            // Narrow value columns keep room for "Разрешение" on one line.
            label_ =
                new AgentText(QFont::DemiBold, alignment, this,
                              alignment == Qt::AlignLeft ? style_.textPadding : style_.headerTextPadding);
            label_->setText(text);
            label_->setFixedHeight(
                QFontMetrics(agentFont(VexoThemeData::defaultLight(), style_, QFont::DemiBold))
                    .lineSpacing() *
                style_.textLines);
            column->addWidget(label_);
        }
        column_ = column;
    }
    void addToggle(VexoCheckBox *box) {
        column_->addWidget(box, 0, Qt::AlignHCenter);
        column_->addStretch(1);
    }
    void finish() { column_->addStretch(1); }

private:
    ClientSupervisorTaskAgentsStyle style_;
    AgentText *label_ = nullptr;
    QVBoxLayout *column_ = nullptr;
};

}  // namespace

ClientSupervisorTaskAgentSettingsView::ClientSupervisorTaskAgentSettingsView(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("client-supervisor-task-agent-settings-view"));
    geometry_ = Geometry::of(style_.unboundedWidth);

    table_ = new QScrollArea(this);
    table_->setObjectName(keyPrefix + QStringLiteral("table"));
    table_->setFrameShape(QFrame::NoFrame);
    table_->setWidgetResizable(true);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    surface_ = new QWidget;
    surface_->setObjectName(keyPrefix + QStringLiteral("surface"));
    auto *column = new QVBoxLayout(surface_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new GridCell(false, true, surface_);
    header_->setObjectName(keyPrefix + QStringLiteral("header"));
    static_cast<GridCell *>(header_)->setShaded(true);
    header_->setFixedHeight(style_.headerHeight);
    auto *headerRow = bareRow(header_);
    const auto toggle = [this](const QString &text, const QString &label, const QString &key,
                               VexoCheckBox *&box, std::function<void()> onPressed) {
        auto *cell = new HeaderCell(text, Qt::AlignHCenter, false, header_);
        box = new VexoCheckBox({.onPressed = std::move(onPressed), .semanticLabel = label, .key = key}, cell);
        cell->addToggle(box);
        return cell;
    };
    auto *names = new HeaderCell(QStringLiteral("Агенты"), Qt::AlignLeft, false, header_);
    names->finish();
    headerRow->addWidget(names);
    headerRow->addWidget(toggle(QStringLiteral("Активен"), QStringLiteral("Выбрать активность всех агентов"),
                                QStringLiteral("client-supervisor-task-agent-header-active-toggle"),
                                activeToggle_, [this] {
                                    // A ticked or mixed box gives false, an unticked one true.
                                    if (props_.onAllActive) props_.onAllActive(activeValue_ == false);
                                }));
    auto *priority = new HeaderCell(QStringLiteral("Приоритет"), Qt::AlignHCenter, false, header_);
    priority->finish();
    headerRow->addWidget(priority);
    auto *plan = new HeaderCell(QStringLiteral("План"), Qt::AlignHCenter, false, header_);
    plan->finish();
    headerRow->addWidget(plan);
    headerRow->addWidget(
        toggle(QStringLiteral("Разрешение"), QStringLiteral("Выбрать разрешение всех агентов"),
               QStringLiteral("client-supervisor-task-agent-header-managed-toggle"), managedToggle_, [this] {
                   if (props_.onAllManaged) props_.onAllManaged(managedValue_ == false);
               }));
    auto *last = new HeaderCell(QString(), Qt::AlignLeft, true, header_);
    last->setObjectName(keyPrefix + QStringLiteral("header-last-cell"));
    headerRow->addWidget(last);
    headerRow->addStretch(1);
    column->addWidget(header_);

    empty_ = new QLabel(
        QStringLiteral("В задачу не добавлены агенты. Включите «Наполнение», чтобы изменить состав."),
        surface_);
    empty_->setObjectName(QStringLiteral("client-supervisor-task-editor-agents-empty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    column->addWidget(empty_, 1);

    list_ = new QScrollArea(surface_);
    list_->setObjectName(QStringLiteral("client-supervisor-task-editor-agents"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list_, 1);

    table_->setWidget(surface_);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(table_);
    apply();
}

ClientSupervisorTaskAgentSettingsView::~ClientSupervisorTaskAgentSettingsView() = default;

void ClientSupervisorTaskAgentSettingsView::setProps(Props props) {
    props_ = std::move(props);
    apply();
}

bool ClientSupervisorTaskAgentSettingsView::event(QEvent *event) {
    if (theme_.refreshOn(event)) apply();
    return QWidget::event(event);
}

void ClientSupervisorTaskAgentSettingsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const Geometry next = Geometry::of(width());
    if (next == geometry_) return;
    geometry_ = next;
    applyGeometry();
}

void ClientSupervisorTaskAgentSettingsView::applyGeometry() {
    surface_->setFixedWidth(geometry_.tableWidth());
    const auto cells = header_->findChildren<HeaderCell *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setFixedWidth(
            i == 0 ? geometry_.nameWidth
                   : (i == cells.size() - 1 ? geometry_.trailingWidth : geometry_.valueWidth));
    }
    for (Row *row : rows_) row->applyGeometry(geometry_);
}

void ClientSupervisorTaskAgentSettingsView::apply() {
    const VexoThemeData &theme = theme_.data();
    QPalette palette = empty_->palette();
    palette.setColor(QPalette::WindowText, theme.colorScheme().textSecondary);
    empty_->setPalette(palette);
    empty_->setFont(theme.toolkitTheme().typography().caption.font());

    const bool headerEnabled = props_.enabled && hasEditableRow(props_.groups);
    const std::optional<bool> active =
        agreed(props_.groups, [](const SupervisorTaskAgentSettings &s) { return !s.paused; });
    const std::optional<bool> managed =
        agreed(props_.groups, [](const SupervisorTaskAgentSettings &s) { return s.managed; });
    activeValue_ = active;
    managedValue_ = managed;
    activeToggle_->setState(stateOf(active));
    activeToggle_->setEnabled(headerEnabled);
    managedToggle_->setState(stateOf(managed));
    managedToggle_->setEnabled(headerEnabled);

    const bool none = props_.groups.isEmpty();
    empty_->setVisible(none);
    list_->setVisible(!none);
    rebuildRows();
    applyGeometry();
}

void ClientSupervisorTaskAgentSettingsView::rebuildRows() {
    QStringList structure;
    for (const Group &group : props_.groups) {
        structure.append(QStringLiteral("d:") + group.departmentId.value_or(QString()) + QLatin1Char('/') +
                         group.title);
        for (const AgentRow &row : group.rows) structure.append(QStringLiteral("a:") + row.userId);
    }
    // The same rows are updated in place, so a cell being typed into keeps its focus and text.
    if (structure != structure_ || !rowsHost_) {
        structure_ = structure;
        rows_.clear();
        if (rowsHost_) {
            delete list_->takeWidget();
            rowsHost_ = nullptr;
        }
        rowsHost_ = new QWidget;
        rowsColumn_ = new QVBoxLayout(rowsHost_);
        rowsColumn_->setContentsMargins(0, 0, 0, 0);
        rowsColumn_->setSpacing(0);
        for (const Group &group : props_.groups) {
            rows_.push_back(new Row(group, rowsHost_));
            rowsColumn_->addWidget(rows_.back());
            for (const AgentRow &row : group.rows) {
                rows_.push_back(new Row(row, rowsHost_));
                rowsColumn_->addWidget(rows_.back());
            }
        }
        rowsColumn_->addStretch(1);
        list_->setWidget(rowsHost_);
    }
    std::size_t index = 0;
    for (const Group &group : props_.groups) {
        rows_[index++]->setGroup(group);
        for (const AgentRow &row : group.rows)
            rows_[index++]->setAgent(row, props_.enabled, props_.onAgentSettings);
    }
}

// ---- The tab

ClientSupervisorTaskAgentsTab::ClientSupervisorTaskAgentsTab(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("client-supervisor-task-agents-tab"));
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("client-supervisor-task-agent-toolbar"));
    toolbar->setFixedHeight(style_.toolbarHeight);
    auto *halves = bareRow(toolbar);
    halves->setSpacing(style_.toolbarGap);

    auto *left = new QWidget(toolbar);
    auto *leftRow = bareRow(left);
    leftRow->setSpacing(style_.toolbarGap);
    import_ =
        new ClientSupervisorAgentImportButton({.tooltip = QStringLiteral("Импорт из Excel"),
                                               .key = QStringLiteral("client-supervisor-task-import-agents")},
                                              left);
    leftRow->addWidget(import_, 0, Qt::AlignVCenter);
    includedSearch_ =
        new VexoTextInput({.controller = props_.includedAgentSearch,
                           .placeholder = QStringLiteral("Поиск агентов задачи"),
                           .semanticLabel = QStringLiteral("Поиск агентов задачи"),
                           .prefixGlyph = VexoIcon::search,
                           .onChanged = props_.onIncludedAgentSearchChanged,
                           .key = QStringLiteral("client-supervisor-task-included-agent-search")},
                          left);
    leftRow->addWidget(includedSearch_, 1, Qt::AlignVCenter);
    leftRow->addStretch(0);
    halves->addWidget(left, 1);

    auto *right = new QWidget(toolbar);
    auto *rightRow = bareRow(right);
    agentSearch_ = new VexoTextInput({.controller = props_.agentSearch,
                                      .placeholder = QStringLiteral("Поиск доступных агентов"),
                                      .semanticLabel = QStringLiteral("Поиск доступных агентов"),
                                      .prefixGlyph = VexoIcon::search,
                                      .onChanged = props_.onAgentSearchChanged,
                                      .key = QStringLiteral("client-supervisor-task-agent-search")},
                                     right);
    rightRow->addWidget(agentSearch_, 1, Qt::AlignVCenter);
    rightSpace_ = new QWidget(right);
    rightRow->addWidget(rightSpace_, 1);
    rightRow->addSpacing(style_.toolbarGap);
    fillingLabel_ = new QLabel(QStringLiteral("Наполнение"), right);
    fillingLabel_->setObjectName(QStringLiteral("client-supervisor-task-filling-label"));
    rightRow->addWidget(fillingLabel_, 0, Qt::AlignVCenter);
    rightRow->addSpacing(style_.fillingLabelGap);
    fillingToggle_ = new VexoToggleSwitch({.onChanged = props_.onFillingChanged,
                                           .accessibleName = QStringLiteral("Наполнение состава задачи"),
                                           .key = QStringLiteral("client-supervisor-task-filling-toggle")},
                                          right);
    rightRow->addWidget(fillingToggle_, 0, Qt::AlignVCenter);
    halves->addWidget(right, 1);

    auto *failureContent = new QWidget;
    auto *failureRow = bareRow(failureContent);
    fillingFailureText_ = new QLabel(failureContent);
    fillingFailureText_->setObjectName(QStringLiteral("client-supervisor-task-filling-failure-message"));
    fillingFailureText_->setTextFormat(Qt::PlainText);
    fillingFailureText_->setWordWrap(true);
    failureRow->addWidget(fillingFailureText_, 1);
    fillingRetry_ = new VexoButton({.text = QStringLiteral("Повторить"),
                                    .variant = VexoButtonVariant::ghost,
                                    .compact = true,
                                    .key = QStringLiteral("client-supervisor-task-filling-retry")},
                                   failureContent);
    failureRow->addWidget(fillingRetry_);
    fillingFailure_ = new VexoInfoBar({.title = QStringLiteral("Не удалось загрузить статистику агентов"),
                                       .contentWidget = failureContent,
                                       .severity = VexoInfoBarSeverity::warning,
                                       .key = QStringLiteral("client-supervisor-task-filling-failure")},
                                      this);

    auto *area = new QWidget(this);
    modes_ = new QStackedLayout(area);
    settings_ = new ClientSupervisorTaskAgentSettingsView({.onAgentSettings = props_.onAgentSettings,
                                                           .onAllActive = props_.onAllActive,
                                                           .onAllManaged = props_.onAllManaged},
                                                          area);
    filling_ = new QWidget(area);
    filling_->setObjectName(QStringLiteral("client-supervisor-task-filling-view"));
    modes_->addWidget(settings_);
    modes_->addWidget(filling_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.tabPadding, 0, style_.tabPadding, style_.tabPadding);
    column->setSpacing(style_.toolbarGap);
    column->addWidget(toolbar);
    column->addWidget(fillingFailure_);
    column->addWidget(area, 1);
}

ClientSupervisorTaskAgentsTab::~ClientSupervisorTaskAgentsTab() = default;

void ClientSupervisorTaskAgentsTab::render(const ClientSupervisorTaskEditorState &state, bool fillingMode,
                                           bool importing) {
    const VexoThemeData &theme = theme_.data();
    QPalette palette = fillingLabel_->palette();
    palette.setColor(QPalette::WindowText, theme.colorScheme().textPrimary);
    fillingLabel_->setPalette(palette);
    fillingLabel_->setFont(theme.toolkitTheme().typography().body.font());

    import_->setProps({.onPressed = state.saving ? std::function<void()>() : props_.onImport,
                       .tooltip = QStringLiteral("Импорт из Excel"),
                       .busy = importing,
                       .key = QStringLiteral("client-supervisor-task-import-agents")});
    includedSearch_->setVisible(fillingMode);
    agentSearch_->setVisible(fillingMode);
    rightSpace_->setVisible(!fillingMode);
    fillingToggle_->setProps({.checked = fillingMode,
                              .enabled = !state.saving,
                              .onChanged = props_.onFillingChanged,
                              .accessibleName = QStringLiteral("Наполнение состава задачи"),
                              .key = QStringLiteral("client-supervisor-task-filling-toggle")});

    const bool failed = fillingMode && state.fillingFailure.has_value();
    fillingFailure_->setVisible(failed);
    if (failed) fillingFailureText_->setText(state.fillingFailure->message());
    fillingRetry_->setProps(
        {.text = QStringLiteral("Повторить"),
         .onPressed = state.fillingLoading ? std::function<void()>() : props_.onRetryFilling,
         .variant = VexoButtonVariant::ghost,
         .compact = true,
         .key = QStringLiteral("client-supervisor-task-filling-retry")});

    settings_->setProps({.groups = state.includedAgentGroups,
                         .enabled = !state.saving,
                         .onAgentSettings = props_.onAgentSettings,
                         .onAllActive = props_.onAllActive,
                         .onAllManaged = props_.onAllManaged});
    filling_->setEnabled(!state.saving);
    QWidget *shown = fillingMode ? filling_ : static_cast<QWidget *>(settings_);
    if (shownMode_ != fillingMode) {
        const bool first = !shownMode_.has_value();
        shownMode_ = fillingMode;
        modes_->setCurrentWidget(shown);
        if (!first) crossFade(shown);
    }
}

void ClientSupervisorTaskAgentsTab::crossFade(QWidget *shown) {
    fadeAnimation_.reset();
    fade_ = new QGraphicsOpacityEffect(shown);
    fade_->setOpacity(0);
    shown->setGraphicsEffect(fade_);
    QPointer<QWidget> target = shown;
    QPointer<QGraphicsOpacityEffect> effect = fade_;
    fadeAnimation_ = std::make_unique<VexoAnimation>(
        async::Scheduler::current(), style_.crossFade, VexoCurve::easeInOut, [this, target, effect] {
            if (!target || !effect) return;
            const double value = fadeAnimation_ ? fadeAnimation_->value() : 1;
            if (value >= 1) {
                target->setGraphicsEffect(nullptr);
            } else {
                effect->setOpacity(value);
            }
        });
    fadeAnimation_->start();
}

}  // namespace vexo
