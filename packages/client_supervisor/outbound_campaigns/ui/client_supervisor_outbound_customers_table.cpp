#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_customers_table.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/foundation/vexo_clipboard.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using Sort = ClientSupervisorOutboundCustomerSort;
using Style = ClientSupervisorOutboundCustomersTableStyle;

namespace {

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

// The stripe at the start of a phone cell, the full height of the row.
class StatusStripe : public QWidget {
public:
    StatusStripe(SupervisorOutboundCustomerStatus status, int width) : status_(status) {
        setFixedWidth(width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(
            rect(), clientSupervisorOutboundCustomerStatusColor(status_, theme_.data().colorScheme()));
    }

private:
    SupervisorOutboundCustomerStatus status_;
    VexoThemeCache theme_{this};
};

// A phone or name cell that opens the copy menu: the whole cell is the button.
class CopyArea : public QAbstractButton {
public:
    CopyArea(const QString &text, const QString &label, std::function<void(QWidget *)> onPressed)
        : onPressed_(std::move(onPressed)) {
        setText(text);
        setAccessibleName(label);
        setToolTip(QString());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        text_ = new VexoDataTableTextCell({.text = text, .textAlign = Qt::AlignLeft, .maxLines = 1});
        text_->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(text_, 1);
        connect(this, &QAbstractButton::clicked, this, [this] { onPressed_(this); });
    }

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    std::function<void(QWidget *)> onPressed_;
    VexoDataTableTextCell *text_;
};

// A cell that takes the column's whole width and the given height, so that its text is centred
// in the row as the table's own text cells are.
class CellBox : public QWidget {
public:
    explicit CellBox(int height) : height_(height) { setFixedHeight(height); }
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, height_}; }
    QSize minimumSizeHint() const override { return {0, height_}; }

private:
    int height_;
};

QWidget *plainText(const QString &text) {
    return new VexoDataTableTextCell({.text = text, .textAlign = Qt::AlignLeft, .maxLines = 1});
}

}  // namespace

QColor clientSupervisorOutboundCustomerStatusColor(SupervisorOutboundCustomerStatus status,
                                                   const VexoColorScheme &colors) {
    switch (status) {
        case SupervisorOutboundCustomerStatus::waiting:
            return colors.customerWaiting;
        case SupervisorOutboundCustomerStatus::failed:
            return colors.customerFailed;
        case SupervisorOutboundCustomerStatus::canceled:
            return colors.customerCanceled;
        case SupervisorOutboundCustomerStatus::completed:
            return colors.customerCompleted;
        case SupervisorOutboundCustomerStatus::unspecified:
            break;
    }
    return colors.customerUnspecified;
}

QString clientSupervisorOutboundCustomerTimeText(const std::optional<DateTime> &time) {
    if (!time) return u"—"_s;
    const DateTime local = time->toLocal();
    return twoDigits(local.day()) + u'.' + twoDigits(local.month()) + u'.' + QString::number(local.year()) +
           u' ' + twoDigits(local.hour()) + u':' + twoDigits(local.minute());
}

ClientSupervisorOutboundCustomersTable::ClientSupervisorOutboundCustomersTable(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

ClientSupervisorOutboundCustomersTable::~ClientSupervisorOutboundCustomersTable() = default;

void ClientSupervisorOutboundCustomersTable::setProps(Props props) {
    props_ = std::move(props);
    rebuild();
}

std::vector<VexoDataTableColumn> ClientSupervisorOutboundCustomersTable::columns() const {
    const QMargins inset(style_.cellInset, 0, style_.cellInset, 0);
    return {
        {.key = u"phone"_s,
         .title = u"Номер телефона"_s,
         .flex = 1,
         .minWidth = 110,
         .padding = {},
         .sortable = true},
        {.key = u"name"_s,
         .title = u"Клиент"_s,
         .flex = 3,
         .minWidth = 200,
         .padding = inset,
         .sortable = true},
        {.key = u"changedAt"_s,
         .title = u"Изменено"_s,
         .flex = 1,
         .minWidth = 110,
         .padding = inset,
         .sortable = true},
        {.key = u"status"_s,
         .title = u"Статус"_s,
         .flex = 1,
         .minWidth = 160,
         .padding = inset,
         .sortable = true},
    };
}

void ClientSupervisorOutboundCustomersTable::rebuild() {
    if (props_.rows.isEmpty()) {
        if (table_) table_->deleteLater();
        if (empty_) return;
        auto *holder = new QWidget(this);
        auto *column = new QVBoxLayout(holder);
        auto *text = new ClientSupervisorTextBlock({.text = u"В кампании нет абонентов"_s,
                                                    .size = style_.textSize,
                                                    .color = &VexoColorScheme::textMuted,
                                                    .alignment = Qt::AlignHCenter,
                                                    .key = QString::fromLatin1(emptyKey)});
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(text, 0, Qt::AlignVCenter);
        layout()->addWidget(holder);
        empty_ = holder;
        return;
    }
    if (empty_) empty_->deleteLater();
    VexoDataTable::Props props{.columns = columns(),
                               .rowCount = int(props_.rows.size()),
                               .rowBuilder = [this](int index) { return row(index); },
                               .rowHeight = style_.rowHeight,
                               .headerHeight = style_.headerHeight,
                               .minWidth = style_.minWidth,
                               .sortColumnKey = clientSupervisorOutboundCustomerSortName(props_.sort),
                               .sortDirection = props_.ascending ? VexoDataTableSortDirection::ascending
                                                                 : VexoDataTableSortDirection::descending,
                               .sortCycle = VexoDataTableSortCycle::twoState,
                               // The controller decides the direction: the proposed one is not used.
                               .onSort =
                                   [this](const QString &key, VexoDataTableSortDirection) {
                                       const auto sort = clientSupervisorOutboundCustomerSortOfName(key);
                                       if (sort && props_.onSort) props_.onSort(*sort);
                                   },
                               .verticalController = props_.verticalController,
                               .horizontalController = props_.horizontalController,
                               .key = QString::fromLatin1(tableKey)};
    if (table_) {
        table_->setProps(std::move(props));
        return;
    }
    table_ = new VexoDataTable(std::move(props), this);
    layout()->addWidget(table_);
}

VexoDataTableRow ClientSupervisorOutboundCustomersTable::row(int index) const {
    const ClientSupervisorOutboundCustomerRow &customer = props_.rows[index];
    const QString id = customer.customer().customerId();
    auto *self = const_cast<ClientSupervisorOutboundCustomersTable *>(this);
    QPointer<ClientSupervisorOutboundCustomersTable> guard(self);
    VexoDataTableRow row{
        .key = QString::fromLatin1(rowKeyPrefix) + id,
        .semanticLabel = customer.phone() + u". "_s + customer.name() + u". "_s + customer.statusLabel(),
        .tooltip = customer.tooltip()};

    QStringList phones = customer.customer().phones();
    if (phones.isEmpty() && !customer.phone().isEmpty()) phones.append(customer.phone());
    phones.removeAll(QString());
    row.cells.insert(u"phone"_s, VexoDataTableWidgetCell{[guard, id, phones, phone = customer.phone(),
                                                          status = customer.customer().status(),
                                                          style = style_]() -> QWidget * {
                         auto *cell = new CellBox(style.phoneCellHeight);
                         auto *line = new QHBoxLayout(cell);
                         line->setContentsMargins(0, 0, 0, 0);
                         line->setSpacing(0);
                         auto *stripe = new StatusStripe(status, style.stripeWidth);
                         stripe->setObjectName(QString::fromLatin1(statusKeyPrefix) + id);
                         line->addWidget(stripe);
                         line->addSpacing(style.cellInset);
                         const QString text = phone.isEmpty() ? u"—"_s : phone;
                         if (phone.isEmpty() && phones.isEmpty()) {
                             line->addWidget(plainText(text), 1);
                         } else {
                             auto *area = new CopyArea(text, u"Копировать номер телефона"_s,
                                                       [guard, phones](QWidget *anchor) {
                                                           if (guard)
                                                               guard->openCopyMenu(anchor, phones, true);
                                                       });
                             area->setObjectName(QString::fromLatin1(phoneCopyKeyPrefix) + id);
                             line->addWidget(area, 1);
                         }
                         line->addSpacing(style.cellInset);
                         return cell;
                     }});
    const QString name = customer.name();
    if (name.isEmpty()) {
        row.cells.insert(u"name"_s, VexoDataTableTextCell::Props{
                                        .text = u"Без имени"_s, .textAlign = Qt::AlignLeft, .maxLines = 1});
    } else {
        row.cells.insert(u"name"_s, VexoDataTableWidgetCell{[guard, id, name, style = style_]() -> QWidget * {
                             auto *area =
                                 new CopyArea(name, u"Копировать имя"_s, [guard, name](QWidget *anchor) {
                                     if (guard) guard->openCopyMenu(anchor, {name}, false);
                                 });
                             area->setObjectName(QString::fromLatin1(nameCopyKeyPrefix) + id);
                             // The table names the cell it is given: the area keeps its own name inside it.
                             auto *cell = new CellBox(style.phoneCellHeight);
                             auto *line = new QHBoxLayout(cell);
                             line->setContentsMargins(0, 0, 0, 0);
                             line->addWidget(area);
                             return cell;
                         }});
    }
    row.cells.insert(
        u"changedAt"_s,
        VexoDataTableTextCell::Props{.text = clientSupervisorOutboundCustomerTimeText(customer.changedAt()),
                                     .textAlign = Qt::AlignLeft,
                                     .maxLines = 1});
    row.cells.insert(u"status"_s,
                     VexoDataTableTextCell::Props{
                         .text = customer.statusLabel(), .textAlign = Qt::AlignLeft, .maxLines = 1});
    return row;
}

bool ClientSupervisorOutboundCustomersTable::openCopyMenu(QWidget *cell, const QStringList &values,
                                                          bool phone) {
    VexoFlyoutController *flyout = props_.flyout;
    if (flyout == nullptr || !props_.page || cell == nullptr || flyout->isOpen()) return false;
    QStringList shown = values;
    shown.removeAll(QString());
    if (shown.isEmpty()) return false;
    const Style style = style_;
    auto chosen = flyout->show<QString>(
        cell,
        [flyout, shown, phone, style]() -> QWidget * {
            std::vector<VexoMenuItem> items;
            VexoMenuEntry &history = appendMenuEntry(items);
            history.text = u"История абонента пока недоступна"_s;
            history.enabled = false;
            history.key = QString::fromLatin1(menuKey) + u"-history"_s;
            for (int i = 0; i < shown.size(); ++i) {
                VexoMenuEntry &item = appendMenuEntry(items);
                item.text = (phone ? u"Копировать "_s : u"Копировать имя: "_s) + shown[i];
                item.leading = [size = style.menuIconSize]() -> QWidget * {
                    return new VexoGlyph({.glyph = VexoIcon::copy, .size = size});
                };
                item.key = QString::fromLatin1(menuKey) + u"-item-"_s + QString::number(i);
                item.onChosen = [flyout, value = shown[i]] { flyout->close(value); };
            }
            auto *menu = new VexoMenuFlyout(
                {.items = std::move(items), .padding = {4, 4, 4, 4}, .key = QString::fromLatin1(menuKey)});
            menu->setMaximumSize(style.menuMaxWidth, style.menuMaxHeight);
            return menu;
        },
        {.placement = VexoFlyoutPlacement::bottomLeft,
         .barrier = true,
         .transition = async::Duration::zero()});
    chosen
        .then(alive_.guard([this](const std::optional<QString> &value) {
            if (value) copy(*value);
        }))
        .ignore();
    return true;
}

void ClientSupervisorOutboundCustomersTable::copy(const QString &value) {
    VexoClipboard &clipboard = props_.clipboard ? *props_.clipboard : VexoClipboard::system();
    if (clipboard.setText(value)) return;
    if (props_.onNotice) props_.onNotice(copyFailedText);
}

}  // namespace vexo
