#include "vexo_ui/history/vexo_call_history_table.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/history/vexo_call_details_window.h"
#include "vexo_ui/table/vexo_data_table_parts.h"
#include "vexo_ui/table/vexo_data_table_text_cell.h"

namespace vexo {

namespace {

enum Column { date, time, type, partyA, partyB, waiting, talk, status, scope, recording };

constexpr int fixedWidth(int column, bool withMenu) {
    switch (column) {
        case date:
            return 88;
        case time:
            return withMenu ? 84 : 70;
        case type:
            return 62;
        case waiting:
            return 86;
        case talk:
            return 92;
        case status:
            return 54;
        case scope:
            return 180;
        case recording:
            return withMenu ? 80 : 44;
        default:
            return 0;
    }
}

constexpr bool centred(int column) {
    return column == type || column == waiting || column == talk || column == status || column == recording;
}

QColor statusColor(VexoCallHistoryStatusTone tone, const VexoColorScheme &colors) {
    switch (tone) {
        case VexoCallHistoryStatusTone::success:
            return colors.success;
        case VexoCallHistoryStatusTone::danger:
            return colors.danger;
        case VexoCallHistoryStatusTone::warning:
            return colors.warning;
        case VexoCallHistoryStatusTone::transfer:
            return VexoCallHistoryTableStyle::transferColor();
    }
    return colors.warning;
}

QColor typeColor(VexoCallHistoryTypeTone tone, const VexoColorScheme &colors) {
    switch (tone) {
        case VexoCallHistoryTypeTone::neutral:
            return colors.textMuted;
        case VexoCallHistoryTypeTone::accent:
            return colors.accent;
        case VexoCallHistoryTypeTone::transfer:
            return VexoCallHistoryTableStyle::transferColor();
    }
    return colors.textMuted;
}

VexoTextStyle cellText(const VexoCallHistoryTableStyle &style, bool header, QColor color) {
    return {.pixelSize = style.textSize, .weight = header ? QFont::DemiBold : QFont::Normal, .color = color};
}

// The cell's rectangle less its inner margin. A text that would not fit on one line within the
// full margin (a wide platform font in the narrow fixed columns) gives up part of the margin, down
// to the smallest one, before it wraps.
QRect textRect(int start, int width, int height, int naturalWidth, const VexoCallHistoryTableStyle &style) {
    const int spare = (width - naturalWidth) / 2;
    const int inset = spare >= style.minCellInset ? std::min(spare, style.cellInset) : style.cellInset;
    return {start + inset, 0, std::max(0, width - 2 * inset), height};
}

std::array<int, vexoCallHistoryColumnCount> starts(
    const std::array<int, vexoCallHistoryColumnCount> &widths) {
    std::array<int, vexoCallHistoryColumnCount> result = {};
    int at = 0;
    for (int i = 0; i < vexoCallHistoryColumnCount; ++i) {
        result[std::size_t(i)] = at;
        at += widths[std::size_t(i)];
    }
    return result;
}

// The glyphs of the type column, painted in a row of minimal width in the middle of the cell.
class CallTypeIcons : public QWidget {
public:
    explicit CallTypeIcons(QWidget *parent) : QWidget(parent) {}

    void setType(const VexoCallHistoryTypePresentation &type, const VexoColorScheme &colors) {
        type_ = type;
        colors_ = colors;
        setToolTip(type_.label);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        struct Item {
            std::optional<char16_t> glyph;
            int width;
            int size;
            QColor color;
        };
        std::vector<Item> items;
        std::vector<int> gaps;
        const QColor muted = colors_.textMuted;
        const QColor tone = typeColor(type_.tone, colors_);
        if (type_.fixedIconSlots) {
            items.push_back({type_.icon, style_.slotWidth, style_.slotIconSize, tone});
            items.push_back({type_.external ? std::optional<char16_t>(VexoIcon::external) : std::nullopt,
                             style_.externalSlotWidth, style_.externalSlotIconSize, muted});
            gaps.push_back(style_.slotGap);
        } else {
            if (type_.icon) {
                items.push_back({type_.icon, style_.stageIconSize, style_.stageIconSize, tone});
            } else if (type_.incoming) {
                items.push_back(
                    {VexoIcon::incoming, style_.incomingIconSize, style_.incomingIconSize, muted});
            }
            if (type_.external) {
                if (!items.empty()) gaps.push_back(style_.iconGap);
                items.push_back(
                    {VexoIcon::external, style_.externalIconSize, style_.externalIconSize, muted});
            }
        }
        if (items.empty()) return;
        int total = 0;
        for (const Item &item : items) total += item.width;
        for (int gap : gaps) total += gap;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        int x = (width() - total) / 2;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item &item = items[i];
            const int slotHeight = type_.fixedIconSlots ? style_.slotHeight : item.size;
            const QRect slot(x, (height() - slotHeight) / 2, item.width, slotHeight);
            if (item.glyph) {
                const QRect glyph(slot.x() + (slot.width() - item.size) / 2,
                                  slot.y() + (slot.height() - item.size) / 2, item.size, item.size);
                VexoIcon::paint(painter, glyph, *item.glyph, item.size, item.color);
            }
            x += item.width + (i < gaps.size() ? gaps[i] : 0);
        }
    }

private:
    VexoCallHistoryTypePresentation type_;
    VexoColorScheme colors_;
    VexoCallHistoryTableStyle style_;
};

}  // namespace

std::array<int, vexoCallHistoryColumnCount> vexoCallHistoryColumnWidths(int tableWidth, bool withMenu) {
    std::array<int, vexoCallHistoryColumnCount> widths = {};
    int fixed = 0;
    for (int i = 0; i < vexoCallHistoryColumnCount; ++i) {
        widths[std::size_t(i)] = fixedWidth(i, withMenu);
        fixed += widths[std::size_t(i)];
    }
    // Both flexible columns have the same factor: an even share, the odd pixel to the second.
    const int rest = std::max(0, tableWidth - fixed);
    widths[partyA] = rest / 2;
    widths[partyB] = rest - rest / 2;
    return widths;
}

namespace detail {

// The header row: surfaceSunken between two lines in border, one cell per column.
class VexoCallHistoryHeader : public QWidget {
public:
    explicit VexoCallHistoryHeader(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (auto &cell : cells_) {
            cell = new VexoDataTableTextCell({}, this);
            cell->show();
        }
    }

    void sync(const VexoCallHistoryResultTable::Props &props, const std::array<int, 10> &widths,
              const VexoColorScheme &colors) {
        sortable_ = static_cast<bool>(props.onSortTap);
        onSortTap_ = props.onSortTap;
        const QString dateTitle = sortable_ ? QStringLiteral("Дата ") + QChar(props.ascending ? u'↑' : u'↓')
                                            : QStringLiteral("Дата");
        const std::array<std::pair<QString, QString>, 10> titles = {{
            {dateTitle, QStringLiteral("Дата")},
            {QStringLiteral("Время"), QStringLiteral("Время")},
            {QStringLiteral("Тип"), QStringLiteral("Тип вызова")},
            {QStringLiteral("Абонент А"), QStringLiteral("Абонент А — инициатор")},
            {QStringLiteral("Абонент Б"), QStringLiteral("Абонент Б — получатель")},
            {QStringLiteral("Ожидание"), QStringLiteral("Ожидание")},
            {QStringLiteral("Длительность"), QStringLiteral("Длительность")},
            {props.statusTitle, props.statusTitle},
            {QStringLiteral("ГН / кампания"), QStringLiteral("Групповой номер / кампания")},
            {QString(), QStringLiteral("Запись разговора")},
        }};
        const auto at = starts(widths);
        const int line = style_.lineWidth;
        for (int i = 0; i < 10; ++i) {
            VexoDataTableTextCell *cell = cells_[std::size_t(i)];
            cell->setProps({.text = titles[std::size_t(i)].first,
                            .tooltip = titles[std::size_t(i)].second,
                            .style = cellText(style_, true, colors.textMuted),
                            .textAlign = centred(i) ? Qt::AlignHCenter : Qt::AlignLeft,
                            .maxLines = style_.maxLines,
                            .wholeWords = true});
            QRect place = textRect(at[std::size_t(i)], widths[std::size_t(i)], style_.headerHeight,
                                   cell->naturalWidth(), style_);
            place.translate(0, line);
            cell->setGeometry(place);
        }
        dateCell_ = QRect(at[date], line, widths[date], style_.headerHeight);
        cells_[date]->setCursor(sortable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

    VexoDataTableTextCell *cell(int column) const { return cells_[std::size_t(column)]; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        const int line = style_.lineWidth;
        QPainter painter(this);
        painter.fillRect(rect(), colors.surfaceSunken);
        painter.fillRect(QRect(0, 0, width(), line), colors.border);
        painter.fillRect(QRect(0, height() - line, width(), line), colors.border);
    }
    void mousePressEvent(QMouseEvent *event) override {
        pressedOnDate_ =
            sortable_ && event->button() == Qt::LeftButton && dateCell_.contains(event->position().toPoint());
        event->setAccepted(pressedOnDate_);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        const bool tap = std::exchange(pressedOnDate_, false) && event->button() == Qt::LeftButton &&
                         dateCell_.contains(event->position().toPoint());
        if (tap) invokeCallback(onSortTap_);
    }

private:
    VexoCallHistoryTableStyle style_;
    VexoThemeCache theme_{this};
    std::array<VexoDataTableTextCell *, 10> cells_ = {};
    QRect dateCell_;
    bool sortable_ = false;
    bool pressedOnDate_ = false;
    std::function<void()> onSortTap_;
};

namespace {

// The row's painted body: its fill when selected and its bottom line; the cells stand on it.
class RowSurface : public QWidget {
public:
    explicit RowSurface(QWidget *parent) : QWidget(parent) {}
    void setLook(std::optional<QColor> fill, QColor line) {
        if (fill == fill_ && line == line_) return;
        fill_ = fill;
        line_ = line;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (fill_) painter.fillRect(rect(), *fill_);
        painter.fillRect(QRect(0, height() - 1, width(), 1), line_);
    }

private:
    std::optional<QColor> fill_;
    QColor line_;
};

// The active row's outline, over the row and its cells.
class RowOutline : public QWidget {
public:
    explicit RowOutline(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setColor(QColor color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(QPen(color_, 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor color_;
};

// The download button and, where the owner has a menu, a blank or the menu button.
class RecordingCell : public QWidget {
public:
    explicit RecordingCell(QWidget *parent) : QWidget(parent) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        blank_ = new QWidget(this);
        blank_->setFixedSize(style_.recordingButtonSize, style_.recordingButtonSize);
        row->addWidget(blank_);
        download_ = new VexoIconButton({}, this);
        row->addWidget(download_);
        menu_ = new VexoIconButton({}, this);
        row->addWidget(menu_);
        row->addStretch(1);
    }

    struct State {
        QString keyPrefix;
        QString recordKey;
        bool hasRecording = false;
        bool withMenu = false;
        bool canDownload = false;
        bool busy = false;
        friend bool operator==(const State &, const State &) = default;
    };

    void bind(State state, std::function<void()> onDownload, std::function<void()> onMenu) {
        onDownload_ = std::move(onDownload);
        onMenu_ = std::move(onMenu);
        if (bound_ == state) return;
        const bool wasBusy = bound_ && bound_->busy;
        bound_ = state;
        setObjectName(state.keyPrefix + QStringLiteral("-recording-cell-") + state.recordKey);
        blank_->setVisible(state.withMenu && !state.hasRecording);
        download_->setVisible(state.hasRecording);
        if (state.hasRecording) {
            VexoIconButton::Props next{
                .glyph = VexoIcon::download,
                .iconSize = style_.recordingIconSize,
                .size = style_.recordingButtonSize,
                .key = state.keyPrefix + QStringLiteral("-recording-") + state.recordKey};
            if (state.busy) {
                next.tooltip = QStringLiteral("Сохранение записи...");
                next.icon = wasBusy && download_->props().icon != nullptr
                                ? download_->props().icon
                                : new VexoProgressRing(
                                      {.size = style_.savingRingSize, .stroke = style_.savingRingStroke});
            } else if (!state.canDownload) {
                next.tooltip = QStringLiteral("Скачивание записи недоступно");
            } else {
                next.tooltip = QStringLiteral("Скачать запись разговора");
                // Starting the download rebinds this cell, which replaces the callback: it runs a copy.
                next.onPressed = [this] {
                    const auto callback = onDownload_;
                    invokeCallback(callback);
                };
            }
            download_->setProps(std::move(next));
        }
        menu_->setVisible(state.withMenu);
        if (state.withMenu) {
            menu_->setProps({.glyph = VexoIcon::more,
                             .iconSize = style_.recordingIconSize,
                             .tooltip = QStringLiteral("Действия вызова"),
                             .onPressed =
                                 [this] {
                                     const auto callback = onMenu_;
                                     invokeCallback(callback);
                                 },
                             .size = style_.recordingButtonSize,
                             .key = state.keyPrefix + QStringLiteral("-menu-") + state.recordKey});
        }
    }

    QWidget *menuButton() const { return menu_; }

private:
    VexoCallHistoryTableStyle style_;
    QWidget *blank_;
    VexoIconButton *download_;
    VexoIconButton *menu_;
    std::optional<State> bound_;
    std::function<void()> onDownload_;
    std::function<void()> onMenu_;
};

}  // namespace

// One pooled row: the widget with the bare row key, which takes the input, around its surface.
class VexoCallHistoryRowWidget : public QWidget {
public:
    explicit VexoCallHistoryRowWidget(VexoCallHistoryResultTable *table, QWidget *parent)
        : QWidget(parent), table_(table), surface_(new RowSurface(this)), outline_(new RowOutline(this)) {
        for (int i = 0; i < 10; ++i) {
            if (i == type) {
                icons_ = new CallTypeIcons(surface_);
            } else if (i == recording) {
                recording_ = new RecordingCell(surface_);
            } else {
                cells_[std::size_t(i)] = new VexoDataTableTextCell({}, surface_);
            }
        }
        outline_->hide();
    }

    int index() const { return index_; }
    void release() {
        index_ = -1;
        row_.reset();
    }
    const VexoCallHistoryResultTable::Row &row() const { return row_; }

    void bind(int index, VexoCallHistoryResultTable::Row row) {
        index_ = index;
        row_ = std::move(row);
        const VexoCallHistoryResultTable::Props &props = table_->props_;
        const VexoCallHistoryTableStyle &style = table_->style_;
        const VexoColorScheme &colors = table_->theme_.data().colorScheme();
        const VexoCallHistoryDisplayRow &r = *row_;
        const QString rowKey = r.rowKey();
        setObjectName(rowKey);
        surface_->setObjectName(props.keyPrefix + QStringLiteral("-row-surface-") + rowKey);

        const bool selected = table_->isSelected(r);
        surface_->setLook(selected ? std::optional<QColor>(colors.accentSoft) : std::nullopt, colors.border);
        setProperty(accessibleRoleProperty, static_cast<int>(QAccessible::Row));
        setProperty(accessibleSelectedProperty, selected);
        setAccessibleName(r.partyAName() + QStringLiteral(" → ") + r.partyBName());
        const bool active = props.activeRowKey && *props.activeRowKey == rowKey;
        outline_->setColor(colors.accent);
        outline_->setVisible(active);
        if (active) outline_->raise();

        const bool activates = static_cast<bool>(props.onSelect ? props.onSelect : props.onOpen);
        setCursor(activates ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(props.onContextMenu ? Qt::StrongFocus : Qt::NoFocus);

        const QString scopeLabel = r.scopeLabel();
        const VexoCallHistoryStatusPresentation status = r.status();
        const auto text = [&](int column, QString value, QString tooltip, bool monospace,
                              std::optional<QColor> color = std::nullopt) {
            cells_[std::size_t(column)]->setProps(
                {.text = std::move(value),
                 .tooltip = std::move(tooltip),
                 .style = cellText(style, false, color.value_or(colors.textPrimary)),
                 .monospace = monospace,
                 .textAlign = centred(column) ? Qt::AlignHCenter : Qt::AlignLeft,
                 .maxLines = style.maxLines});
        };
        text(date, r.dateLabel(), {}, true);
        text(time, r.timeLabel(), {}, true);
        text(partyA, r.partyAName(), r.partyALabel(), false);
        text(partyB, r.partyBName(), r.partyBLabel(), false);
        text(waiting, r.waitingLabel(), QStringLiteral("Ожидание ответа: ") + r.waitingLabel(), true);
        text(talk, r.durationLabel(), QStringLiteral("Продолжительность: ") + r.durationLabel(), true);
        text(Column::status, status.letter, status.label, false, statusColor(status.tone, colors));
        text(Column::scope, scopeLabel.isEmpty() ? QStringLiteral("—") : scopeLabel, scopeLabel, false);
        icons_->setType(r.type(), colors);

        const VexoCallHistoryResultTable::Row bound = row_;
        QPointer<VexoCallHistoryResultTable> table = table_;
        recording_->bind(
            {.keyPrefix = props.keyPrefix,
             .recordKey = r.recordKey(),
             .hasRecording = r.hasRecording(),
             .withMenu = static_cast<bool>(props.onContextMenu),
             .canDownload = static_cast<bool>(props.onDownloadRecording),
             .busy = table_->isSavingRecording(rowKey)},
            [table, bound] {
                if (table) table->download(bound);
            },
            [this] { openMenu(std::nullopt, recording_->menuButton()); });
        place();
    }

    // The table's width or its columns changed: the cells are placed again, not rebuilt.
    void place() {
        const VexoCallHistoryTableStyle &style = table_->style_;
        const auto &widths = table_->widths_;
        const auto at = starts(widths);
        const int body = style.rowHeight - style.lineWidth;
        resize(table_->tableWidth_, style.rowHeight);
        surface_->setGeometry(rect());
        outline_->setGeometry(rect());
        for (int i = 0; i < 10; ++i) {
            const int start = at[std::size_t(i)];
            const int w = widths[std::size_t(i)];
            if (i == type) {
                icons_->setGeometry(start, 0, w, body);
            } else if (i == recording) {
                recording_->setGeometry(start, 0, w, body);
            } else {
                VexoDataTableTextCell *cell = cells_[std::size_t(i)];
                cell->setGeometry(textRect(start, w, body, cell->naturalWidth(), style));
            }
        }
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        const VexoCallHistoryResultTable::Props &props = table_->props_;
        if (event->button() == Qt::RightButton && props.onContextMenu) {
            event->accept();
            openMenu(event->globalPosition().toPoint());
            return;
        }
        pressed_ = event->button() == Qt::LeftButton && activation();
        event->setAccepted(pressed_);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        const bool click = std::exchange(pressed_, false) && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        if (click) activate();
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (!table_->props_.onContextMenu) {
            QWidget::keyPressEvent(event);
            return;
        }
        const int key = event->key();
        if (key == Qt::Key_F10 && event->modifiers().testFlag(Qt::ShiftModifier)) {
            openMenu(std::nullopt);
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            activate();
        } else {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
    }

private:
    const std::function<void(const VexoCallHistoryResultTable::Row &)> &activation() const {
        const VexoCallHistoryResultTable::Props &props = table_->props_;
        return props.onSelect ? props.onSelect : props.onOpen;
    }
    void activate() {
        if (!row_) return;
        // The callback may replace the rows and rebind this widget: it gets its own copy.
        const auto callback = activation();
        const VexoCallHistoryResultTable::Row row = row_;
        invokeCallback(callback, row);
    }
    // `context` is what the menu hangs from when no position is given: the row, or its menu button.
    void openMenu(std::optional<QPoint> position, QWidget *context = nullptr) {
        if (!row_) return;
        const auto callback = table_->props_.onContextMenu;
        const VexoCallHistoryResultTable::Row row = row_;
        invokeCallback(callback, context != nullptr ? context : static_cast<QWidget *>(this), row, position);
    }

    VexoCallHistoryResultTable *table_;
    RowSurface *surface_;
    RowOutline *outline_;
    std::array<VexoDataTableTextCell *, 10> cells_ = {};
    CallTypeIcons *icons_ = nullptr;
    RecordingCell *recording_ = nullptr;
    VexoCallHistoryResultTable::Row row_;
    int index_ = -1;
    bool pressed_ = false;
};

}  // namespace detail

namespace {

QWidget *plainChild(QWidget *parent, const QString &key = {}) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(key);
    return widget;
}

}  // namespace

VexoCallHistoryResultTable::VexoCallHistoryResultTable(Props props, QWidget *parent)
    : QWidget(parent),
      props_(std::move(props)),
      ownVertical_(std::make_unique<VexoScrollController>()),
      ownHorizontal_(std::make_unique<VexoScrollController>()),
      horizontalScroll_(plainChild(this)),
      surface_(plainChild(horizontalScroll_)),
      header_(new detail::VexoCallHistoryHeader(surface_)),
      list_(plainChild(surface_)),
      verticalBar_(new VexoScrollBar({.orientation = Qt::Vertical}, this)),
      horizontalBar_(new VexoScrollBar({.orientation = Qt::Horizontal}, this)) {
    detail::installDataTableAccessibility();
    attachControllers(nullptr);
    applyProps();
}

VexoCallHistoryResultTable::~VexoCallHistoryResultTable() {
    controllerLifetime_.end();
    scopeLifetime_.end();
    for (VexoScrollController *controller : {attachedVertical_, attachedHorizontal_}) {
        if (controller != nullptr) controller->detach(this);
    }
    // The scrollbars listen to the controllers, which may go before the children would.
    delete verticalBar_;
    delete horizontalBar_;
}

VexoScrollController &VexoCallHistoryResultTable::verticalController() const {
    return props_.verticalController != nullptr ? *props_.verticalController : *ownVertical_;
}

VexoScrollController &VexoCallHistoryResultTable::horizontalController() const {
    return props_.horizontalController != nullptr ? *props_.horizontalController : *ownHorizontal_;
}

void VexoCallHistoryResultTable::setProps(Props props) {
    Props previous = std::exchange(props_, std::move(props));
    attachControllers(&previous);
    applyProps();
}

void VexoCallHistoryResultTable::attachControllers(const Props *previous) {
    VexoScrollController *vertical = &verticalController();
    VexoScrollController *horizontal = &horizontalController();
    if (previous != nullptr && vertical == attachedVertical_ && horizontal == attachedHorizontal_) return;
    controllerLifetime_.end();
    for (VexoScrollController *old : {attachedVertical_, attachedHorizontal_}) {
        if (old != nullptr && old != vertical && old != horizontal) old->detach(this);
    }
    attachedVertical_ = vertical;
    attachedHorizontal_ = horizontal;
    const auto lost = [this](VexoScrollController *Props::*member) {
        return [this, member] {
            // Another view took the owner's controller: go on with one of our own.
            props_.*member = nullptr;
            attachedVertical_ = attachedHorizontal_ = nullptr;
            attachControllers(nullptr);
            relayout();
            syncRows(false);
        };
    };
    vertical->attach(this, lost(&Props::verticalController));
    vertical->changes().listen(controllerLifetime_, [this](const VexoScrollPosition &) { syncRows(false); });
    horizontal->attach(this, lost(&Props::horizontalController));
    horizontal->changes().listen(controllerLifetime_,
                                 [this](const VexoScrollPosition &) { onHorizontalScroll(); });
}

void VexoCallHistoryResultTable::applyProps() {
    const QString &prefix = props_.keyPrefix;
    list_->setObjectName(prefix + QStringLiteral("-list"));
    verticalBar_->setProps({.orientation = Qt::Vertical,
                            .controller = attachedVertical_,
                            .key = prefix + QStringLiteral("-vertical-scrollbar"),
                            .wheelStep = double(style_.rowHeight * 3)});
    horizontalBar_->setProps({.orientation = Qt::Horizontal,
                              .controller = attachedHorizontal_,
                              .key = prefix + QStringLiteral("-horizontal-scrollbar"),
                              .wheelStep = 60});
    // Rows take the keyboard only where there is a menu to open from it.
    setFocusPolicy(Qt::NoFocus);
    relayout();
    syncRows(true);
    updateGeometry();
}

QSize VexoCallHistoryResultTable::sizeHint() const {
    const int rows = std::min<int>(int(props_.rows.size()), 10);
    return {int(std::max<double>(props_.minWidth, 0)),
            style_.headerHeight + 2 * style_.lineWidth + rows * style_.rowHeight};
}

QSize VexoCallHistoryResultTable::minimumSizeHint() const {
    return {0, style_.headerHeight + 2 * style_.lineWidth};
}

void VexoCallHistoryResultTable::relayout() {
    tableWidth_ = std::max(width(), int(std::ceil(props_.minWidth)));
    widths_ = vexoCallHistoryColumnWidths(tableWidth_, static_cast<bool>(props_.onContextMenu));
    const int top = style_.headerHeight + 2 * style_.lineWidth;
    horizontalScroll_->setGeometry(rect());
    const int sideways = int(std::lround(attachedHorizontal_->offset()));
    surface_->setGeometry(-sideways, 0, tableWidth_, height());
    header_->setGeometry(0, 0, tableWidth_, top);
    header_->sync(props_, widths_, theme_.data().colorScheme());
    const int listHeight = std::max(0, height() - top);
    list_->setGeometry(0, top, tableWidth_, listHeight);

    const int thickness = barStyle_.thickness;
    verticalBar_->setGeometry(width() - thickness, top, thickness, listHeight);
    horizontalBar_->setGeometry(0, height() - thickness, width(), thickness);
    verticalBar_->raise();
    horizontalBar_->raise();

    for (detail::VexoCallHistoryRowWidget *row : pool_) {
        if (row->index() >= 0) row->place();
    }
    // Extents last: a change they make scrolls through the handlers, which read the layout above.
    attachedHorizontal_->setExtents(this, tableWidth_, width());
    attachedVertical_->setExtents(this, double(props_.rows.size()) * style_.rowHeight, listHeight);
}

void VexoCallHistoryResultTable::syncRows(bool rebindAll) {
    // Until the table has its size, any rows bound would be for a window it does not have.
    if (!sized_) return;
    const int count = int(props_.rows.size());
    int first = 0;
    int last = -1;
    if (count > 0) {
        const double offset = attachedVertical_->offset();
        const int rowHeight = style_.rowHeight;
        const int firstVisible = int(std::floor(offset / rowHeight));
        const int lastVisible = int(std::ceil((offset + list_->height()) / rowHeight)) - 1;
        // Two rows more on each side of what shows.
        first = std::clamp(firstVisible - 2, 0, count - 1);
        last = std::clamp(lastVisible + 2, first, count - 1);
    }
    std::vector<detail::VexoCallHistoryRowWidget *> free;
    for (detail::VexoCallHistoryRowWidget *row : pool_) {
        const int index = row->index();
        if (index < 0 || rebindAll || index < first || index > last) {
            if (index >= 0) bound_.erase(index);
            row->release();
            free.push_back(row);
        }
    }
    for (int index = first; index <= last; ++index) {
        if (bound_.count(index) != 0) continue;
        detail::VexoCallHistoryRowWidget *row = nullptr;
        if (!free.empty()) {
            row = free.back();
            free.pop_back();
        } else {
            row = new detail::VexoCallHistoryRowWidget(this, list_);
            pool_.push_back(row);
        }
        row->bind(index, props_.rows[std::size_t(index)]);
        bound_[index] = row;
        row->show();
    }
    for (detail::VexoCallHistoryRowWidget *row : free) {
        // A hidden row with a key would still be found by it.
        row->setObjectName(QString());
        row->hide();
    }
    firstBound_ = first;
    lastBound_ = last;
    placeRows();
}

void VexoCallHistoryResultTable::placeRows() {
    const int shift = int(std::lround(attachedVertical_->offset()));
    for (const auto &[index, row] : bound_) {
        const QPoint at(0, index * style_.rowHeight - shift);
        if (row->pos() != at) row->move(at);
    }
}

void VexoCallHistoryResultTable::rebindBound() {
    for (const auto &[index, row] : bound_) row->bind(index, props_.rows[std::size_t(index)]);
}

void VexoCallHistoryResultTable::onHorizontalScroll() {
    surface_->move(-int(std::lround(attachedHorizontal_->offset())), 0);
}

bool VexoCallHistoryResultTable::isSelected(const VexoCallHistoryDisplayRow &row) const {
    if (props_.onSelect) return props_.selectedRowKeys.contains(row.rowKey());
    const std::optional<VexoCallHistorySelectionKey> key = row.selectionKey();
    return key && scopeSelection_ && *key == *scopeSelection_;
}

void VexoCallHistoryResultTable::followScope() {
    VexoCallDetailsSelectionScope *scope = VexoCallDetailsSelectionScope::of(this);
    if (scope == scope_) return;
    scopeLifetime_.end();
    scope_ = scope;
    scopeSelection_.reset();
    if (scope != nullptr) {
        scopeSelection_ = scope->selection();
        scope->changes().listen(scopeLifetime_,
                                [this](const std::optional<VexoCallHistorySelectionKey> &next) {
                                    if (next == scopeSelection_) return;
                                    scopeSelection_ = next;
                                    if (!props_.onSelect) rebindBound();
                                });
    }
    rebindBound();
}

void VexoCallHistoryResultTable::download(Row row) {
    const QString key = row->rowKey();
    if (!props_.onDownloadRecording || saving_.contains(key)) return;
    saving_.insert(key);
    rebindBound();
    async::Future<void> saved;
    try {
        saved = props_.onDownloadRecording(row);
    } catch (...) {
        saved = async::Future<void>::failed(std::current_exception());
    }
    saved.onComplete([alive = alive_.token(), this, key](const async::Future<void> &done) {
        if (alive) {
            saving_.remove(key);
            rebindBound();
        }
        // The callback has told the user; the error still must not vanish, nor unwind through Qt.
        if (done.hasError()) async::Scheduler::current().reportUncaughtError(done.error());
    });
}

bool VexoCallHistoryResultTable::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        relayout();
        rebindBound();
    }
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) followScope();
    return QWidget::event(event);
}

void VexoCallHistoryResultTable::resizeEvent(QResizeEvent *) {
    sized_ = true;
    relayout();
    syncRows(false);
}

void VexoCallHistoryResultTable::wheelEvent(QWheelEvent *event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    double down = pixels.isNull() ? -angle.y() / 120.0 * 3 * style_.rowHeight : -pixels.y();
    double across = pixels.isNull() ? -angle.x() / 120.0 * 60 : -pixels.x();
    if (event->modifiers().testFlag(Qt::ShiftModifier) && across == 0) std::swap(down, across);
    if (down != 0) attachedVertical_->scrollBy(down);
    if (across != 0) attachedHorizontal_->scrollBy(across);
    event->accept();
}

VexoCallHistoryTable::VexoCallHistoryTable(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), table_(new VexoCallHistoryResultTable(tableProps(), this)) {
    setFocusPolicy(Qt::NoFocus);
}

void VexoCallHistoryTable::setProps(Props props) {
    props_ = std::move(props);
    table_->setProps(tableProps());
}

VexoCallHistoryResultTable::Props VexoCallHistoryTable::tableProps() const {
    using Shown = VexoCallHistoryResultTable::Row;
    VexoCallHistoryResultTable::Props table{.statusTitle = QStringLiteral("Статус"),
                                            .minWidth = 1040,
                                            .keyPrefix = QStringLiteral("client-operator-call-history")};
    table.rows.assign(props_.rows.begin(), props_.rows.end());
    // The rows handed to the table are the operator's own: the casts give them back as such.
    if (props_.onOpen) {
        table.onOpen = [open = props_.onOpen](const Shown &row) {
            open(std::static_pointer_cast<const VexoCallHistoryRow>(row));
        };
    }
    if (props_.onDownloadRecording) {
        table.onDownloadRecording = [save = props_.onDownloadRecording](const Shown &row) {
            return save(std::static_pointer_cast<const VexoCallHistoryRow>(row));
        };
    }
    return table;
}

void VexoCallHistoryTable::resizeEvent(QResizeEvent *) {
    table_->setGeometry(rect());
}

}  // namespace vexo
