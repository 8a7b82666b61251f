#include "client_supervisor/outbound_campaigns/ui/outbound_customer_import_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/filters/vexo_combo_box.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using State = OutboundCustomerImportDialogState;
using Policy = SupervisorOutboundCustomerConflictPolicy;

namespace {

const QString noColumn = u"__none__"_s;
const QString placeholder = u"__placeholder__"_s;

struct FieldInfo {
    const char *label;
    bool required;
    std::initializer_list<const char *> names;
};

const std::array<FieldInfo, 6> fieldInfo = {{
    {"Customer ID *", true, {"customerid", "customer id", "идентификатор", "id"}},
    {"Номера телефонов *",
     true,
     {"phone", "phones", "телефон", "телефоны", "номер телефона", "номера телефонов", "номер"}},
    {"Имя", false, {"name", "имя", "клиент", "фио"}},
    {"Комментарий", false, {"comment", "комментарий", "описание"}},
    {"Дата создания", false, {"created", "создан", "дата создания"}},
    {"Начало обзвона", false, {"started", "начало обзвона", "старт"}},
}};

QString policyValue(Policy policy) {
    switch (policy) {
        case Policy::replace:
            return u"replace"_s;
        case Policy::ignore:
            return u"ignore"_s;
        case Policy::clear:
            return u"clear"_s;
    }
    return {};
}

}  // namespace

bool State::hasDuplicateColumn() const {
    QSet<int> seen;
    for (const auto &column : columns) {
        if (!column) continue;
        if (seen.contains(*column)) return true;
        seen.insert(*column);
    }
    return false;
}

bool State::canCheck() const {
    return !busy() && columns[customerId] && columns[phones] && !hasDuplicateColumn();
}

bool State::canImport() const {
    return !busy() && preview && !preview->rows.isEmpty() && policy.has_value();
}

ClientSupervisorOutboundCustomerImportMapping State::mapping() const {
    ClientSupervisorOutboundCustomerImportMapping mapping;
    mapping.customerIdColumn = columns[customerId];
    mapping.phoneColumn = columns[phones];
    mapping.nameColumn = columns[name];
    mapping.commentColumn = columns[comment];
    mapping.createdColumn = columns[created];
    mapping.startedColumn = columns[start];
    return mapping;
}

QString outboundCustomerImportColumnLetters(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

std::array<std::optional<int>, 6> guessOutboundCustomerImportColumns(const QStringList &headers) {
    std::array<std::optional<int>, 6> columns = {};
    for (std::size_t field = 0; field < fieldInfo.size(); ++field) {
        for (int i = 0; i < headers.size() && !columns[field]; ++i) {
            const QString header = headers[i].trimmed().toLower();
            for (const char *name : fieldInfo[field].names) {
                if (header == QString::fromUtf8(name)) {
                    columns[field] = i;
                    break;
                }
            }
        }
    }
    return columns;
}

async::Future<std::optional<OutboundCustomerImportDialogResult>> OutboundCustomerImportDialog::ask(
    Options options) {
    auto *dialog = new OutboundCustomerImportDialog(std::move(options));
    return dialog->answer();
}

OutboundCustomerImportDialog::OutboundCustomerImportDialog(Options options)
    : ClientSupervisorOutboundDialogFrame(options.parent, QString::fromLatin1(key),
                                          OutboundCustomerImportDialogStyle{}.maximumWidth,
                                          OutboundCustomerImportDialogStyle{}.content),
      options_(std::move(options)) {
    answer_ = completer_.future();
    state_.columns = guessOutboundCustomerImportColumns(options_.inspection.headers);
    steps_ = new QStackedLayout(content());
    mapping_ = buildMapping();
    steps_->addWidget(mapping_);

    cancel_ = new VexoButton(
        {.text = u"Отмена"_s, .variant = VexoButtonVariant::secondary, .key = QString::fromLatin1(cancelKey)},
        frame());
    back_ = new VexoButton(
        {.text = u"Назад"_s, .variant = VexoButtonVariant::secondary, .key = QString::fromLatin1(backKey)},
        frame());
    check_ = new VexoButton({.text = u"Проверить файл"_s, .key = QString::fromLatin1(checkKey)}, frame());
    submit_ = new VexoButton({.text = u"Импортировать 0"_s, .key = QString::fromLatin1(submitKey)}, frame());
    buttons()->addWidget(cancel_);
    buttons()->addWidget(back_);
    buttons()->addWidget(check_);
    buttons()->addWidget(submit_);
    refresh();
    present();
}

OutboundCustomerImportDialog::~OutboundCustomerImportDialog() {
    if (!completer_.isCompleted()) completer_.complete(std::optional<OutboundCustomerImportDialogResult>());
}

QWidget *OutboundCustomerImportDialog::buildMapping() {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(dialogStyle_.fieldGap);
    auto *intro = new ClientSupervisorTextBlock({.text = u"Найдено строк данных: "_s +
                                                         QString::number(options_.inspection.rowCount) +
                                                         u". Выберите колонки первого листа."_s,
                                                 .size = dialogStyle_.textSize,
                                                 .maxLines = 2});
    intro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(intro);
    for (std::size_t field = 0; field < fieldInfo.size(); ++field) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        auto *label = new ClientSupervisorTextBlock(
            {.text = QString::fromUtf8(fieldInfo[field].label), .size = dialogStyle_.textSize});
        label->setFixedWidth(dialogStyle_.labelWidth);
        line->addWidget(label);
        auto *picker =
            new VexoComboBox({.accessibleName = QString::fromUtf8(fieldInfo[field].label),
                              .key = QString::fromLatin1(fieldKeyPrefix) + QString::number(field)});
        picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        picker->setMinimumWidth(0);
        line->addWidget(picker, 1);
        fields_[field] = picker;
        column->addLayout(line);
        if (field == State::phones) {
            auto *hint = new ClientSupervisorTextBlock(
                {.text =
                     u"Один или несколько номеров через запятую. Первый — основной, остальные — дополнительные."_s,
                 .size = dialogStyle_.captionSize,
                 .color = &VexoColorScheme::textSecondary,
                 .maxLines = 2});
            hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            hint->setFixedHeight(2 * hint->fontMetrics().height() + 4);
            column->addWidget(hint);
        }
    }
    duplicateBar_ = new VexoInfoBar({.title = u"Одна колонка выбрана для нескольких полей"_s,
                                     .severity = VexoInfoBarSeverity::error,
                                     .key = QString::fromLatin1(duplicateKey)});
    column->addWidget(duplicateBar_);
    checkFailedBar_ = new VexoInfoBar({.title = u"Ошибка проверки файла"_s,
                                       .severity = VexoInfoBarSeverity::error,
                                       .key = QString::fromLatin1(checkFailedKey)});
    column->addWidget(checkFailedBar_);
    column->addStretch(1);
    scroll->setWidget(page);
    // The frame's surface shows through: the step is part of the dialog, not a well in it.
    page->setAutoFillBackground(false);
    return scroll;
}

QWidget *OutboundCustomerImportDialog::buildPreview() {
    const ClientSupervisorOutboundCustomerImportPreview &preview = *state_.preview;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dialogStyle_.fieldGap);
    auto *counts =
        new ClientSupervisorTextBlock({.text = u"Строк: "_s + QString::number(preview.totalRows) +
                                               u" · корректных: "_s + QString::number(preview.rows.size()) +
                                               u" · ошибочных: "_s + QString::number(preview.invalidRowCount),
                                       .size = dialogStyle_.textSize,
                                       .key = QString::fromLatin1(countsKey)});
    column->addWidget(counts);
    policy_ = new VexoComboBox({.items = {{u"replace"_s, u"Заменить совпадающие записи"_s},
                                          {u"ignore"_s, u"Игнорировать совпадающие записи"_s},
                                          {u"clear"_s, u"Предварительно очистить список"_s}},
                                .onChanged =
                                    [this](const QString &value) {
                                        if (value == u"replace"_s) setPolicy(Policy::replace);
                                        if (value == u"ignore"_s) setPolicy(Policy::ignore);
                                        if (value == u"clear"_s) setPolicy(Policy::clear);
                                    },
                                .accessibleName = u"Выберите действие при совпадении ID"_s,
                                .key = QString::fromLatin1(policyKey)});
    column->addWidget(policy_);
    submitFailedBar_ = new VexoInfoBar(
        {.title = u"Не удалось подтвердить импорт"_s,
         .content =
             u"Выбранный файл и настройки сохранены. Можно вернуться к сопоставлению или повторить отправку."_s,
         .severity = VexoInfoBarSeverity::error,
         .key = QString::fromLatin1(submitFailedKey)});
    column->addWidget(submitFailedBar_);
    if (!preview.errors.isEmpty()) {
        column->addWidget(new ClientSupervisorTextBlock(
            {.text = u"Ошибки:"_s, .size = dialogStyle_.textSize, .weight = QFont::DemiBold}));
        const auto errors = preview.errors;
        auto *list = new ClientSupervisorLazyList(
            {.rowCount = int(errors.size()),
             .rowHeight = dialogStyle_.errorRowHeight,
             .make = [size = dialogStyle_.captionSize]() -> QWidget * {
                 return new ClientSupervisorTextBlock({.size = size});
             },
             .bind =
                 [errors](QWidget *widget, int index) {
                     auto *line = static_cast<ClientSupervisorTextBlock *>(widget);
                     auto props = line->props();
                     props.text = u"Строка "_s + QString::number(errors[index].rowNumber) + u": "_s +
                                  errors[index].message;
                     line->setProps(props);
                 },
             .key = QString::fromLatin1(errorsKey)});
        column->addWidget(list, 1);
        if (preview.errorsTruncated) {
            column->addWidget(new ClientSupervisorTextBlock({.text = u"Показана только часть ошибок."_s,
                                                             .size = dialogStyle_.captionSize,
                                                             .color = &VexoColorScheme::textSecondary,
                                                             .key = QString::fromLatin1(truncatedKey)}));
        }
    } else {
        column->addStretch(1);
        column->addWidget(new ClientSupervisorTextBlock({.text = u"Ошибок в строках не найдено"_s,
                                                         .size = dialogStyle_.textSize,
                                                         .color = &VexoColorScheme::textSecondary,
                                                         .alignment = Qt::AlignHCenter,
                                                         .key = QString::fromLatin1(noErrorsKey)}));
        column->addStretch(1);
    }
    return page;
}

void OutboundCustomerImportDialog::refresh() {
    const bool busy = state_.busy();
    setTitle(state_.preview ? u"Проверка импорта"_s : u"Сопоставление колонок"_s);
    for (std::size_t field = 0; field < fields_.size(); ++field) {
        const std::optional<int> column = state_.columns[field];
        QList<VexoComboBox::Item> items;
        if (!fieldInfo[field].required)
            items.append({noColumn, u"Не импортировать"_s});
        else if (!column)
            items.append({placeholder, u"Выберите колонку"_s});
        const QStringList &headers = options_.inspection.headers;
        for (int i = 0; i < headers.size(); ++i) {
            const QString header = headers[i].trimmed();
            items.append({QString::number(i), outboundCustomerImportColumnLetters(i) + u" — "_s +
                                                  (header.isEmpty() ? u"(без заголовка)"_s : headers[i])});
        }
        const auto f = State::Field(field);
        fields_[field]->setProps({.items = items,
                                  .selected = column ? QString::number(*column) : items.front().value,
                                  .onChanged =
                                      [this, f](const QString &value) {
                                          bool ok = false;
                                          const int index = value.toInt(&ok);
                                          setColumn(f, ok ? std::optional<int>(index) : std::nullopt);
                                      },
                                  .accessibleName = fields_[field]->props().accessibleName,
                                  .key = fields_[field]->props().key});
        fields_[field]->setEnabled(!busy);
    }
    duplicateBar_->setVisible(state_.hasDuplicateColumn());
    checkFailedBar_->setVisible(state_.error.has_value());
    if (state_.error && checkFailedBar_->props().content != *state_.error) {
        auto props = checkFailedBar_->props();
        props.content = *state_.error;
        checkFailedBar_->setProps(props);
    }

    const bool previewing = state_.preview.has_value();
    steps_->setCurrentWidget(previewing && preview_ ? preview_ : mapping_);
    if (policy_ && previewing) {
        auto props = policy_->props();
        props.selected = state_.policy ? policyValue(*state_.policy) : QString();
        policy_->setProps(props);
        policy_->setEnabled(!busy);
        submitFailedBar_->setVisible(state_.submitFailed);
    }

    const auto set = [](VexoButton *button, std::function<void()> onPressed, QString text, QWidget *content) {
        auto props = button->props();
        props.onPressed = std::move(onPressed);
        props.text = std::move(text);
        props.content = content;
        button->setProps(std::move(props));
    };
    const auto when = [this](bool enabled, void (OutboundCustomerImportDialog::*action)()) {
        return enabled ? std::function<void()>([this, action] { (this->*action)(); })
                       : std::function<void()>();
    };
    set(cancel_, when(!busy, &OutboundCustomerImportDialog::dismiss), u"Отмена"_s, nullptr);
    set(back_, when(!busy, &OutboundCustomerImportDialog::back), u"Назад"_s, nullptr);
    back_->setVisible(previewing);
    check_->setVisible(!previewing);
    submit_->setVisible(previewing);
    if (!previewing) {
        auto props = check_->props();
        props.onPressed =
            state_.canCheck() ? std::function<void()>([this] { checkFile().ignore(); }) : nullptr;
        if (state_.checking != checkRing_) {
            checkRing_ = state_.checking;
            props.content = checkRing_ ? buttonContent(props.text, true) : nullptr;
        }
        check_->setProps(std::move(props));
    } else {
        auto props = submit_->props();
        props.text = u"Импортировать "_s + QString::number(state_.preview->rows.size());
        props.onPressed =
            state_.canImport() ? std::function<void()>([this] { completeImport().ignore(); }) : nullptr;
        if (state_.importing != submitRing_) {
            submitRing_ = state_.importing;
            props.content = submitRing_ ? buttonContent(props.text, true) : nullptr;
        }
        submit_->setProps(std::move(props));
    }
}

QWidget *OutboundCustomerImportDialog::buttonContent(const QString &, bool) {
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(
        new VexoProgressRing(
            {.size = dialogStyle_.ringSize, .stroke = 2, .color = theme_.data().colorScheme().onAccent}),
        0, Qt::AlignCenter);
    return holder;
}

void OutboundCustomerImportDialog::setColumn(State::Field field, std::optional<int> column) {
    if (state_.busy() || state_.preview) return;
    state_.columns[field] = column;
    refresh();
}

void OutboundCustomerImportDialog::setPolicy(Policy policy) {
    if (state_.busy()) return;
    state_.policy = policy;
    refresh();
}

void OutboundCustomerImportDialog::back() {
    if (state_.busy() || !state_.preview) return;
    state_.preview.reset();
    state_.error.reset();
    state_.submitFailed = false;
    refresh();
}

async::Future<void> OutboundCustomerImportDialog::checkFile() {
    if (!state_.canCheck() || state_.preview) co_return;
    const auto alive = alive_.token();
    state_.checking = true;
    state_.error.reset();
    refresh();
    std::optional<ClientSupervisorOutboundCustomerImportPreview> preview;
    std::optional<QString> error;
    try {
        // The entry point checks the size at the call: that failure is this check's too.
        auto parsing = parseClientSupervisorOutboundCustomersXlsx(options_.file, state_.mapping());
        preview = co_await parsing;
    } catch (const ClientSupervisorOutboundFileException &failure) {
        error = failure.message();
    } catch (...) {
        error = u"Не удалось проверить файл."_s;
    }
    if (!alive || isClosing()) co_return;
    state_.checking = false;
    state_.error = error;
    if (preview) {
        state_.preview = std::move(*preview);
        if (preview_) {
            steps_->removeWidget(preview_);
            preview_->deleteLater();
        }
        policy_ = nullptr;
        preview_ = buildPreview();
        steps_->addWidget(preview_);
    }
    refresh();
}

async::Future<void> OutboundCustomerImportDialog::completeImport() {
    if (!state_.canImport()) co_return;
    const auto alive = alive_.token();
    state_.importing = true;
    state_.submitFailed = false;
    refresh();
    bool failed = false;
    try {
        const OutboundCustomerImportDialogResult result{*state_.preview, *state_.policy};
        bool confirmed = true;
        if (result.policy == Policy::clear) {
            auto *text =
                new QLabel(u"Перед импортом сервер удалит текущих абонентов кампании. Будет отправлено "_s +
                           QString::number(result.preview.rows.size()) +
                           u" строк. Отменить очистку после сохранения нельзя."_s);
            text->setWordWrap(true);
            confirmed = co_await VexoContentDialog::ask(
                this, {.title = u"Очистить текущий список?"_s,
                       .content = text,
                       .cancelText = u"Отмена"_s,
                       .confirmText = u"Очистить и импортировать"_s,
                       .key = u"client-supervisor-outbound-customer-import-clear"_s});
        }
        if (!alive || isClosing()) co_return;
        if (confirmed) {
            const bool accepted = options_.onSubmit ? co_await options_.onSubmit(result) : false;
            if (!alive || isClosing()) co_return;
            if (accepted) {
                state_.completed = true;
                state_.importing = false;
                finish(result);
                co_return;
            }
            failed = true;
        }
    } catch (...) {
        failed = true;
    }
    if (!alive || isClosing()) co_return;
    state_.importing = false;
    state_.submitFailed = failed;
    refresh();
}

void OutboundCustomerImportDialog::dismiss() {
    if (state_.busy()) return;
    finish(std::nullopt);
}

void OutboundCustomerImportDialog::finish(std::optional<OutboundCustomerImportDialogResult> result) {
    if (isClosing()) return;
    close();
    if (!completer_.isCompleted()) completer_.complete(std::move(result));
}

}  // namespace vexo
