#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto searchPause = std::chrono::milliseconds(120);

// Between the search keys in the dialog's copy of them. The keys separate their own fields with
// it too, so a query holding it is matched key by key.
constexpr QChar keySeparator = u'\0';

// Where `query` first occurs in `text` from `from` on, -1 when nowhere: the query's first
// character is looked for with Qt's vectorised character search and the rest compared in place.
qsizetype findInKeys(QStringView text, QStringView query, qsizetype from) {
    const qsizetype last = text.size() - query.size();
    const QChar first = query.front();
    const QStringView rest = query.sliced(1);
    while (from <= last) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at > last) return -1;
        if (text.sliced(at + 1, rest.size()) == rest) return at;
        from = at + 1;
    }
    return -1;
}

// One customer: its box, "phone · name" and the status; a press anywhere on it toggles it.
class CustomerLine : public QWidget {
public:
    CustomerLine(int textSize, int captionSize) {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(4, 0, 8, 0);
        line->setSpacing(10);
        box_ = new VexoCheckBox({.onPressed = [this] {
            if (onToggle) onToggle();
        }});
        line->addWidget(box_, 0, Qt::AlignVCenter);
        text_ = new ClientSupervisorTextBlock({.size = textSize});
        text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(text_, 1);
        status_ = new ClientSupervisorTextBlock(
            {.size = captionSize, .color = &VexoColorScheme::textSecondary, .alignment = Qt::AlignRight});
        line->addWidget(status_);
        setCursor(Qt::PointingHandCursor);
    }
    void bind(const ClientSupervisorOutboundCustomerRow &row, bool selected, std::function<void()> toggle) {
        const QString id = row.customer().customerId();
        setObjectName(u"client-supervisor-outbound-customer-remove-"_s + id);
        const QString phone = row.phone().isEmpty() ? u"Без номера"_s : row.phone();
        const QString name = row.name().isEmpty() ? id : row.name();
        const QString text = phone + u" · "_s + name;
        text_->setProps({.text = text, .size = text_->props().size});
        auto statusProps = status_->props();
        statusProps.text = row.statusLabel();
        status_->setProps(statusProps);
        box_->setState(selected ? Qt::Checked : Qt::Unchecked);
        box_->setAccessibleName(text);
        onToggle = std::move(toggle);
    }
    VexoCheckBox *box() const { return box_; }
    std::function<void()> onToggle;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onToggle)
            onToggle();
    }

private:
    VexoCheckBox *box_;
    ClientSupervisorTextBlock *text_;
    ClientSupervisorTextBlock *status_;
};

}  // namespace

async::Future<std::optional<QStringList>> OutboundCustomerSelectionDialog::ask(
    QWidget *parent, QList<ClientSupervisorOutboundCustomerRow> rows) {
    auto *dialog = new OutboundCustomerSelectionDialog(parent, std::move(rows));
    return dialog->answer();
}

OutboundCustomerSelectionDialog::OutboundCustomerSelectionDialog(
    QWidget *parent, QList<ClientSupervisorOutboundCustomerRow> rows)
    : ClientSupervisorOutboundDialogFrame(parent, QString::fromLatin1(key), std::nullopt,
                                          OutboundCustomerSelectionDialogStyle{}.content),
      rows_(std::move(rows)) {
    answer_ = completer_.future();
    // The search keys one after another: a pass reads them as one text in memory order instead of
    // following every row to its own key.
    qsizetype length = 0;
    for (const auto &row : std::as_const(rows_)) length += row.searchKey().size() + 1;
    keys_.reserve(length);
    keyStarts_.reserve(std::size_t(rows_.size()) + 1);
    for (int i = 0; i < rows_.size(); ++i) {
        filtered_.append(i);
        keyStarts_.push_back(keys_.size());
        keys_.append(std::as_const(rows_)[i].searchKey());
        keys_.append(keySeparator);
    }
    keyStarts_.push_back(keys_.size());
    setTitle(u"Выбор абонентов"_s);

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dialogStyle_.gap);
    searchInput_ = new VexoTextInput({.controller = &search_,
                                      .placeholder = u"Поиск по телефону, имени или ID"_s,
                                      .semanticLabel = u"Поиск абонентов для удаления"_s,
                                      .onChanged = [this](const QString &text) { setSearch(text); },
                                      .height = dialogStyle_.searchHeight,
                                      .key = QString::fromLatin1(searchKey)});
    column->addWidget(searchInput_);
    auto *line = new QHBoxLayout;
    line->setSpacing(dialogStyle_.gap);
    selectAll_ = new VexoCheckBox({.textLines = 2,
                                   .onPressed = [this] { toggleAllFound(); },
                                   .key = QString::fromLatin1(selectAllKey)});
    line->addWidget(selectAll_, 1);
    count_ = new QLabel(content());
    count_->setObjectName(QString::fromLatin1(countKey));
    line->addWidget(count_, 0, Qt::AlignVCenter);
    column->addLayout(line);
    list_ =
        new ClientSupervisorLazyList({.rowCount = int(filtered_.size()),
                                      .rowHeight = dialogStyle_.rowHeight,
                                      .make = [style = dialogStyle_]() -> QWidget * {
                                          return new CustomerLine(style.textSize, style.captionSize);
                                      },
                                      .bind =
                                          [this](QWidget *widget, int index) {
                                              const auto &row = rows_[filtered_[index]];
                                              const QString id = row.customer().customerId();
                                              static_cast<CustomerLine *>(widget)->bind(
                                                  row, selectedSet_.contains(id), [this, id] { toggle(id); });
                                          },
                                      .key = QString::fromLatin1(listKey)},
                                     content());
    column->addWidget(list_, 1);

    cancel_ = new VexoButton({.text = u"Отмена"_s,
                              .onPressed = [this] { finish(std::nullopt); },
                              .variant = VexoButtonVariant::secondary,
                              .key = QString::fromLatin1(cancelKey)},
                             frame());
    remove_ = new VexoButton({.text = u"Удалить (0)"_s, .key = QString::fromLatin1(removeKey)}, frame());
    buttons()->addWidget(cancel_);
    buttons()->addWidget(remove_);
    refresh();
    present();
}

OutboundCustomerSelectionDialog::~OutboundCustomerSelectionDialog() {
    searchTimer_.cancel();
    if (!completer_.isCompleted()) completer_.complete(std::optional<QStringList>());
}

void OutboundCustomerSelectionDialog::setSearch(const QString &) {
    searchTimer_ = async::Scheduler::current().schedule(searchPause, alive_.guard([this] {
        if (!isClosing()) applyFilter();
    }));
}

void OutboundCustomerSelectionDialog::applyFilter() {
    ++filterPasses_;
    const QString query = search_.text().trimmed().toLower();
    filtered_.clear();
    filtered_.reserve(rows_.size());
    selectedFiltered_ = 0;
    // The keys are lower-cased already, the query once here.
    const bool anySelected = !selectedSet_.isEmpty();
    const QList<ClientSupervisorOutboundCustomerRow> &rows = rows_;
    const auto keep = [&](int i) {
        filtered_.append(i);
        if (anySelected && selectedSet_.contains(rows[i].customer().customerId())) ++selectedFiltered_;
    };
    if (query.isEmpty()) {
        for (int i = 0; i < rows.size(); ++i) keep(i);
    } else if (query.contains(keySeparator)) {
        for (int i = 0; i < rows.size(); ++i)
            if (findInKeys(rows[i].searchKey(), query, 0) >= 0) keep(i);
    } else {
        // A match cannot run past a key's end, the query holding no separator; after one the
        // search goes on at the next key.
        const QStringView all(keys_);
        int row = 0;
        for (qsizetype at = findInKeys(all, query, 0); at >= 0;
             at = findInKeys(all, query, keyStarts_[std::size_t(row) + 1])) {
            while (keyStarts_[std::size_t(row) + 1] <= at) ++row;
            keep(row);
        }
    }
    list_->setRowCount(int(filtered_.size()));
    refresh();
}

void OutboundCustomerSelectionDialog::toggle(const QString &customerId) {
    if (isClosing()) return;
    bool shown = false;
    for (int index : filtered_) {
        if (std::as_const(rows_)[index].customer().customerId() == customerId) {
            shown = true;
            break;
        }
    }
    if (selectedSet_.remove(customerId)) {
        selectedOrder_.removeOne(customerId);
        if (shown) --selectedFiltered_;
    } else {
        selectedSet_.insert(customerId);
        selectedOrder_.append(customerId);
        if (shown) ++selectedFiltered_;
    }
    list_->rebindAll();
    refresh();
}

void OutboundCustomerSelectionDialog::toggleAllFound() {
    if (isClosing() || filtered_.isEmpty()) return;
    const bool select = selectedFiltered_ < filtered_.size();
    for (int index : filtered_) {
        const QString &id = std::as_const(rows_)[index].customer().customerId();
        if (select && !selectedSet_.contains(id)) {
            selectedSet_.insert(id);
            selectedOrder_.append(id);
        } else if (!select && selectedSet_.remove(id)) {
            selectedOrder_.removeOne(id);
        }
    }
    selectedFiltered_ = select ? int(filtered_.size()) : 0;
    list_->rebindAll();
    refresh();
}

void OutboundCustomerSelectionDialog::refresh() {
    const int found = int(filtered_.size());
    const Qt::CheckState state = found > 0 && selectedFiltered_ == found ? Qt::Checked
                                 : selectedFiltered_ == 0                ? Qt::Unchecked
                                                                         : Qt::PartiallyChecked;
    auto props = selectAll_->props();
    props.state = state;
    props.text = u"Выбрать все найденные ("_s + QString::number(found) + u')';
    props.onPressed =
        found > 0 ? std::function<void()>([this] { toggleAllFound(); }) : std::function<void()>();
    selectAll_->setState(state);
    selectAll_->setText(props.text);
    selectAll_->setEnabled(found > 0);
    count_->setText(u"Выбрано "_s + QString::number(selectedOrder_.size()) + u" из "_s +
                    QString::number(rows_.size()));
    auto removeProps = remove_->props();
    removeProps.text = u"Удалить ("_s + QString::number(selectedOrder_.size()) + u')';
    removeProps.onPressed = selectedOrder_.isEmpty()
                                ? std::function<void()>()
                                : std::function<void()>([this] { finish(QStringList(selectedOrder_)); });
    remove_->setProps(std::move(removeProps));
}

void OutboundCustomerSelectionDialog::escape() {
    finish(std::nullopt);
}

void OutboundCustomerSelectionDialog::finish(std::optional<QStringList> result) {
    if (isClosing()) return;
    searchTimer_.cancel();
    close();
    if (!completer_.isCompleted()) completer_.complete(std::move(result));
}

}  // namespace vexo
