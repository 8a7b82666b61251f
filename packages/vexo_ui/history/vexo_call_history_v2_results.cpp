#include "vexo_ui/history/vexo_call_history_v2_results.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/history/vexo_call_history_chain_panel.h"
#include "vexo_ui/history/vexo_call_history_table.h"

namespace vexo {

QString vexoChainRecordWord(int count) {
    const int hundreds = count % 100;
    if (hundreds >= 11 && hundreds <= 14) return QStringLiteral("записей");
    switch (count % 10) {
        case 1:
            return QStringLiteral("запись");
        case 2:
        case 3:
        case 4:
            return QStringLiteral("записи");
        default:
            return QStringLiteral("записей");
    }
}

VexoCallHistoryV2Status vexoCallHistoryV2Status(const std::optional<QString> &errorText, bool stopped,
                                                bool limitReached, bool loading, bool completed) {
    if (errorText) return {QStringLiteral("Поиск прерван: ") + *errorText, true};
    if (stopped) return {QStringLiteral("Поиск остановлен. Показаны полученные записи.")};
    if (limitReached)
        return {QStringLiteral("Достигнут предел выборки. Уточните фильтр; показаны ранние совпадения.")};
    if (loading) return {QStringLiteral("Получение вызовов…")};
    if (completed) return {QStringLiteral("Поиск завершён")};
    return {QStringLiteral("Задайте фильтр и нажмите «Найти»")};
}

void VexoCallHistoryV2Chains::index(const std::vector<VexoCallHistoryV2RowPtr> &rows) {
    const qsizetype known = order_.size();
    const quint64 round = ++round_;
    qsizetype kept = 0;  // places known before this call that `rows` still fills
    QList<CallHistoryV2Record> fresh;
    const auto see = [&](qsizetype place) {
        if (seenIn_[std::size_t(place)] == round) return;
        seenIn_[std::size_t(place)] = round;
        if (place < known) ++kept;
    };
    for (const VexoCallHistoryV2RowPtr &row : rows) {
        if (const auto found = placeOf_.constFind(row.get()); found != placeOf_.constEnd()) {
            see(*found);
            continue;
        }
        const QString &id = row->recordId();
        auto place = placeOfId_.constFind(id);
        if (place == placeOfId_.constEnd()) {
            place = placeOfId_.insert(id, order_.size());
            order_.append(id);
            seenIn_.push_back(0);
            fresh.append(row->record());
        } else if (const VexoCallHistoryV2RowPtr earlier = rows_.value(id)) {
            placeOf_.remove(earlier.get());
        }
        placeOf_.insert(row.get(), *place);
        rows_.insert(id, row);
        see(*place);
    }
    // A row that went away may have joined chains that no longer hold: the index cannot take a
    // record out, so it starts over.
    if (kept < known) {
        forget();
        index(rows);
        return;
    }
    index_.addAll(fresh);
    recompute();
}

void VexoCallHistoryV2Chains::forget() {
    index_.clear();
    order_.clear();
    rows_.clear();
    placeOf_.clear();
    placeOfId_.clear();
    seenIn_.clear();
}

void VexoCallHistoryV2Chains::reset() {
    forget();
    selected_.reset();
    chainIds_.clear();
    chainRows_.clear();
}

void VexoCallHistoryV2Chains::pick(const std::optional<QString> &recordId) {
    selected_ = recordId;
    recompute();
}

void VexoCallHistoryV2Chains::recompute() {
    chainIds_.clear();
    chainRows_.clear();
    if (!selected_ || !rows_.contains(*selected_)) {
        selected_.reset();
        return;
    }
    chainIds_ = index_.chainOf(*selected_);
    for (const QString &id : chainIds_)
        if (const VexoCallHistoryV2RowPtr row = rows_.value(id)) chainRows_.push_back(row);
    std::sort(chainRows_.begin(), chainRows_.end(),
              [](const VexoCallHistoryV2RowPtr &a, const VexoCallHistoryV2RowPtr &b) {
                  return compareVexoCallHistoryV2Rows(*a, *b) < 0;
              });
}

// A text of the results: the count line's parts and the status line, in at most `lines` lines with
// an ellipsis.
class VexoCallHistoryV2Results::Text : public QWidget {
public:
    Text(int lines, bool small, QWidget *parent) : QWidget(parent), lines_(lines), small_(small) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(const QString &text, bool danger = false) {
        if (text == text_ && danger == danger_) return;
        text_ = text;
        danger_ = danger;
        setToolTip(text);
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }
    bool danger() const { return danger_; }
    QFont font() const {
        VexoTextStyle style = theme_.data().toolkitTheme().typography().body;
        if (small_) style.pixelSize = VexoCallHistoryV2ResultsStyle().statusPixelSize;
        return style.font();
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int lines =
            std::max<int>(1, static_cast<int>(vexoTextLines(text_, font(), width, lines_).size()));
        return lines * QFontMetrics(font()).height();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.setPen(danger_ ? colors.danger : small_ ? colors.textMuted : colors.textPrimary);
        vexoDrawTextLines(painter, rect(), text_, font(), lines_);
    }

private:
    int lines_;
    bool small_;
    QString text_;
    bool danger_ = false;
    VexoThemeCache theme_{this};
};

VexoCallHistoryV2Results::VexoCallHistoryV2Results(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *countLine = new QWidget(this);
    countLine->setFixedHeight(style_.countLineHeight);
    auto *countRow = new QHBoxLayout(countLine);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(0);
    count_ = new Text(1, false, countLine);
    // The count is never cut: the chain's text takes what is left.
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    chain_ = new Text(style_.countLines, false, countLine);
    stop_ = new VexoButton({.text = QStringLiteral("Остановить"),
                            .onPressed =
                                [this] {
                                    if (props_.onStop) props_.onStop();
                                },
                            .variant = VexoButtonVariant::secondary,
                            .key = QStringLiteral("vexo-history-v2-stop")},
                           countLine);
    // Hidden until a load runs, it is laid out only then: it starts at its own size.
    stop_->resize(stop_->sizeHint());
    countRow->addWidget(count_);
    countRow->addSpacing(style_.countGap);
    countRow->addWidget(chain_, 1);
    countRow->addWidget(stop_);
    layout->addWidget(countLine);

    auto *strip = new QWidget(this);
    strip->setFixedHeight(style_.progressHeight);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    progress_ = new VexoProgressBar(
        {.height = style_.progressHeight, .key = QStringLiteral("vexo-history-v2-progress")}, strip);
    stripLayout->addWidget(progress_);
    layout->addWidget(strip);

    table_ = new VexoCallHistoryResultTable({}, this);
    layout->addWidget(table_, 1);

    status_ = new Text(style_.statusLines, true, this);
    layout->addSpacing(style_.statusPadding);
    layout->addWidget(status_);
    layout->addSpacing(style_.statusPadding);

    chainPanel_ = new VexoCallHistoryChainPanel({}, this);
    chainPanel_->setObjectName(QStringLiteral("vexo-history-v2-chain"));
    layout->addWidget(chainPanel_);

    menuAnchor_ = new QWidget(this);
    menuAnchor_->setAttribute(Qt::WA_TransparentForMouseEvents);
    menuAnchor_->setGeometry(0, 0, 0, 0);

    listen();
    chains_.index(props_.rows);
    // The owner's pick, once the rows it names are known.
    chains_.pick(props_.selection ? props_.selection->value() : std::nullopt);
    refresh();
}

VexoCallHistoryV2Results::~VexoCallHistoryV2Results() {
    selectionLifetime_.end();
    menu_.dismiss();
}

void VexoCallHistoryV2Results::setProps(Props props) {
    Props previous = std::exchange(props_, std::move(props));
    if (previous.selection != props_.selection) listen();
    const bool replaced = previous.resultsRevision != props_.resultsRevision;
    if (replaced) {
        dismissMenu();
        chains_.reset();  // the shared value is the owner's to clear
    }
    if (replaced || previous.rows != props_.rows) chains_.index(props_.rows);
    refresh();
}

void VexoCallHistoryV2Results::listen() {
    selectionLifetime_.end();
    if (!props_.selection) return;
    props_.selection->changes().listen(
        selectionLifetime_, alive_.guard([this](const std::optional<QString> &value) { follow(value); }));
}

void VexoCallHistoryV2Results::follow(const std::optional<QString> &value) {
    if (value == chains_.selected() || !isVisible()) return;
    chains_.pick(value);
    refreshChain();
}

void VexoCallHistoryV2Results::pickRow(const QString &recordId) {
    chains_.pick(recordId);
    refreshChain();
    if (props_.selection) props_.selection->setValue(recordId);
}

void VexoCallHistoryV2Results::clearPick() {
    chains_.pick(std::nullopt);
    refreshChain();
    if (props_.selection) props_.selection->setValue(std::nullopt);
}

void VexoCallHistoryV2Results::refresh() {
    VexoCallHistoryResultTable::Props table{
        .rows = {props_.rows.begin(), props_.rows.end()},
        .onSelect = [this](const VexoCallHistoryResultTable::Row &row) { pickRow(row->recordKey()); },
        .onContextMenu =
            [this](QWidget *context, const VexoCallHistoryResultTable::Row &row,
                   std::optional<QPoint> position) {
                const VexoCallHistoryV2RowPtr v2 = chains_.row(row->recordKey());
                if (v2) openMenu(context, v2, position);
            },
        .onDownloadRecording = {},
        .onSortTap = props_.onSortTap,
        .ascending = props_.ascending,
        .statusTitle = QStringLiteral("Статус"),
        .minWidth = static_cast<double>(style_.minTableWidth),
        .verticalController = props_.verticalController,
        .horizontalController = props_.horizontalController,
        .keyPrefix = QStringLiteral("vexo-history-v2")};
    if (props_.onDownloadRecording) {
        table.onDownloadRecording =
            [this](const VexoCallHistoryResultTable::Row &row) -> async::Future<void> {
            const VexoCallHistoryV2RowPtr v2 = chains_.row(row->recordKey());
            if (!v2 || !props_.onDownloadRecording) return async::Future<void>::completed();
            return props_.onDownloadRecording(v2);
        };
    }
    table_->setProps(std::move(table));

    count_->set(QStringLiteral("Найдено: %1").arg(props_.rows.size()));
    stop_->setVisible(props_.loading);
    progress_->setVisible(props_.loading);
    const VexoCallHistoryV2Status line = status();
    status_->set(line.text, line.danger);
    refreshChain();
}

void VexoCallHistoryV2Results::refreshChain() {
    const bool picked = chains_.selected().has_value();
    chain_->set(chainText());
    VexoCallHistoryResultTable::Props table = table_->props();
    table.activeRowKey = chains_.selected();
    table.selectedRowKeys = chains_.chainIds();
    table_->setProps(std::move(table));
    if (picked) {
        std::vector<VexoCallHistoryChainItem> items;
        items.reserve(chains_.chainRows().size());
        for (const VexoCallHistoryV2RowPtr &row : chains_.chainRows())
            items.push_back(vexoCallHistoryChainItem(*row));
        chainPanel_->setProps(
            {.items = std::move(items),
             .selectedId = *chains_.selected(),
             .onSelectStage = [this](const QString &id) { pickRow(id); },
             .onClose = [this] { clearPick(); },
             .hint = QStringLiteral(
                 "Связи показаны только среди найденных записей. Фильтр или лимит могли исключить "
                 "другие этапы.")});
    }
    chainPanel_->setVisible(picked);
}

QString VexoCallHistoryV2Results::countText() const {
    return count_->text();
}

QString VexoCallHistoryV2Results::chainText() const {
    if (!chains_.selected()) return {};
    const int count = static_cast<int>(chains_.chainRows().size());
    return QStringLiteral("Цепочка: %1 %2 в выборке").arg(count).arg(vexoChainRecordWord(count));
}

VexoCallHistoryV2Status VexoCallHistoryV2Results::status() const {
    return vexoCallHistoryV2Status(props_.errorText, props_.stopped, props_.limitReached, props_.loading,
                                   props_.completed);
}

QColor VexoCallHistoryV2Results::statusColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    return status().danger ? colors.danger : colors.textMuted;
}

void VexoCallHistoryV2Results::openMenu(QWidget *context, const VexoCallHistoryV2RowPtr &row,
                                        std::optional<QPoint> globalPosition) {
    if (menu_.isOpen() || !isVisible() || width() <= 0) return;
    VexoFlyoutPlacement placement = VexoFlyoutPlacement::bottomLeft;
    if (!globalPosition && qobject_cast<QAbstractButton *>(context) != nullptr) {
        // The row's menu button: the menu hangs below it, right-aligned with it, as a button's menu does.
        menuPoint_ = context->mapToGlobal(QPoint(context->width(), context->height()));
        menuAnchor_->setGeometry(QRect(mapFromGlobal(context->mapToGlobal(QPoint())), context->size()));
        placement = VexoFlyoutPlacement::bottomRight;
    } else {
        // The anchor is a point: the pointer, or the row's bottom-left corner. It stands the flyout's
        // gap above it, so that the menu's corner is at the point itself.
        const QPoint point = globalPosition.value_or(context->mapToGlobal(QPoint(0, context->height())));
        menuPoint_ = point;
        const VexoFlyoutStyle flyoutStyle;
        menuAnchor_->setGeometry(QRect(mapFromGlobal(point) - QPoint(0, flyoutStyle.anchorGap), QSize(0, 0)));
    }
    menuAnchor_->show();
    menuAnchor_->raise();

    enum Entry { details, chain, copy };
    const auto build = [this, row]() -> QWidget * {
        std::vector<VexoMenuItem> items;
        items.reserve(3);
        const auto entry = [&items]() -> VexoMenuEntry & {
            return std::get<VexoMenuEntry>(items.emplace_back(std::in_place_type<VexoMenuEntry>));
        };
        VexoMenuEntry &open = entry();
        open.text =
            row->hasRecording() ? QStringLiteral("Информация и запись") : QStringLiteral("Информация");
        open.key = QStringLiteral("vexo-history-v2-menu-details");
        open.onChosen = [this] { menu_.close(int(details)); };
        VexoMenuEntry &links = entry();
        links.text = QStringLiteral("Показать связи");
        links.key = QStringLiteral("vexo-history-v2-menu-chain");
        links.onChosen = [this] { menu_.close(int(chain)); };
        VexoMenuEntry &id = entry();
        id.text = QStringLiteral("Копировать ID записи");
        id.key = QStringLiteral("vexo-history-v2-menu-copy");
        id.onChosen = [this] { menu_.close(int(copy)); };
        return new VexoMenuFlyout(
            {.items = std::move(items),
             .padding = QMargins(style_.menuPaddingHorizontal, style_.menuPaddingVertical,
                                 style_.menuPaddingHorizontal, style_.menuPaddingVertical)});
    };
    menu_.show<int>(menuAnchor_, build, {.placement = placement})
        .then(alive_.guard([this, row](const std::optional<int> &chosen) {
            menuPoint_.reset();
            // The menu has closed; an entry acts only while the view is still shown.
            if (!chosen || !isVisible()) return;
            switch (*chosen) {
                case details:
                    pickRow(row->recordId());
                    if (props_.onOpenDetails) invokeCallback(props_.onOpenDetails, row);
                    break;
                case chain:
                    pickRow(row->recordId());
                    break;
                case copy:
                    copyId(row->recordId());
                    break;
                default:
                    break;
            }
        }))
        .ignore();
}

void VexoCallHistoryV2Results::dismissMenu() {
    menuPoint_.reset();
    menu_.dismiss();
}

void VexoCallHistoryV2Results::copyId(const QString &recordId) {
    QGuiApplication::clipboard()->setText(recordId);
}

bool VexoCallHistoryV2Results::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoCallHistoryV2Results::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_.data().colorScheme().background);
}

}  // namespace vexo
