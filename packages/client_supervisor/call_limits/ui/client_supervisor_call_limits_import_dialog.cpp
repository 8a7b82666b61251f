#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_import_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_import_dialog.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_combo_box.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using MappingDialog = ClientSupervisorCallLimitsImportMappingDialog;
using PreviewDialog = ClientSupervisorCallLimitsImportPreviewDialog;

namespace {

const QString noColumn = u"-1"_s;

struct FieldInfo {
    QString label;
    QString key;
};

const std::array<FieldInfo, 3> fields = {{
    {u"ID пользователя"_s, u"user-id"_s},
    {u"ФИО"_s, u"full-name"_s},
    {u"Лимит"_s, u"limit"_s},
}};

void setButton(VexoButton *button, QString text, std::function<void()> onPressed) {
    auto props = button->props();
    props.text = std::move(text);
    props.onPressed = std::move(onPressed);
    button->setProps(std::move(props));
}

}  // namespace

QString clientSupervisorCallLimitsImportErrorLine(const ClientSupervisorCallLimitsImportError &error) {
    const QString place =
        error.column ? outboundCustomerImportColumnLetters(*error.column) + QString::number(error.row)
                     : u"Строка "_s + QString::number(error.row);
    return place + u" — "_s + error.message;
}

// --- The preview -------------------------------------------------------------------------------

PreviewDialog::ClientSupervisorCallLimitsImportPreviewDialog(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QString::fromLatin1(key));
    const ClientSupervisorCallLimitsImportResult &result = props_.result;
    const auto accepted = result.limits().size();
    const auto rejected = result.errors().size();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style_.fieldGap);
    column->addWidget(
        new ClientSupervisorTextBlock({.text = u"Корректных строк: "_s + QString::number(accepted) +
                                               u". Ошибок: "_s + QString::number(rejected) + u'.',
                                       .size = style_.textSize,
                                       .key = QString::fromLatin1(countsKey)},
                                      this));
    auto *note = new ClientSupervisorTextBlock(
        {.text =
             u"Импорт добавит операторов и обновит их лимиты в черновике. Остальные операторы сохранятся."_s,
         .size = style_.captionSize,
         .color = &VexoColorScheme::textSecondary,
         .maxLines = 2},
        this);
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Room for both lines: a width-bound block reports one.
    note->setFixedHeight(2 * QFontMetrics(note->textFont()).lineSpacing() + 2);
    column->addWidget(note);
    if (rejected > 0) {
        const QList<ClientSupervisorCallLimitsImportError> errors = result.errors();
        auto *list = new ClientSupervisorLazyList(
            {.rowCount = int(rejected),
             .rowHeight = style_.errorRowHeight,
             .make = [size = style_.captionSize]() -> QWidget * {
                 return new ClientSupervisorTextBlock({.size = size, .color = &VexoColorScheme::danger});
             },
             .bind =
                 [errors](QWidget *widget, int index) {
                     auto *line = static_cast<ClientSupervisorTextBlock *>(widget);
                     auto lineProps = line->props();
                     lineProps.text = clientSupervisorCallLimitsImportErrorLine(errors[index]);
                     line->setProps(std::move(lineProps));
                 },
             .key = QString::fromLatin1(errorsKey)},
            this);
        list->setFixedHeight(
            std::min<int>(style_.errorListHeight, int(rejected) * style_.errorRowHeight + 2));
        column->addWidget(list);
    }
    column->addStretch(1);

    back_ = new VexoButton({.text = u"Назад"_s,
                            .onPressed =
                                [this] {
                                    if (props_.onBack) props_.onBack();
                                },
                            .variant = VexoButtonVariant::secondary,
                            .key = QString::fromLatin1(backKey)});
    close_ = new VexoButton({.text = accepted > 0 ? u"Отмена"_s : u"Закрыть"_s,
                             .onPressed =
                                 [this] {
                                     if (props_.onClose) props_.onClose();
                                 },
                             .variant = VexoButtonVariant::secondary,
                             .key = QString::fromLatin1(closeKey)});
    if (accepted > 0) {
        const QString count = QString::number(accepted);
        confirm_ = new VexoButton({.text = rejected > 0 ? u"Только корректные ("_s + count + u')'
                                                        : u"Импортировать ("_s + count + u')',
                                   .onPressed =
                                       [this] {
                                           if (props_.onConfirm) props_.onConfirm(props_.result.limitMap());
                                       },
                                   .key = QString::fromLatin1(confirmKey)});
    }
}

PreviewDialog::~ClientSupervisorCallLimitsImportPreviewDialog() {
    // The buttons live in the frame's row; they go with the preview.
    delete back_;
    delete close_;
    delete confirm_;
}

QList<VexoButton *> PreviewDialog::buttons() const {
    QList<VexoButton *> buttons{back_, close_};
    if (confirm_) buttons.append(confirm_);
    return buttons;
}

// --- The mapping -------------------------------------------------------------------------------

std::optional<QString> MappingDialog::MappingState::invalidReason() const {
    if (!columns[userId] && !columns[fullName]) return u"Выберите столбец ID или ФИО."_s;
    if (!columns[limit]) return u"Выберите столбец лимита."_s;
    QSet<int> seen;
    for (const auto &column : columns) {
        if (!column) continue;
        if (seen.contains(*column)) return u"Для полей нужно выбрать разные столбцы."_s;
        seen.insert(*column);
    }
    return std::nullopt;
}

ClientSupervisorCallLimitsImportMapping MappingDialog::MappingState::mapping() const {
    return {
        .userIdColumn = columns[userId], .fullNameColumn = columns[fullName], .limitColumn = columns[limit]};
}

MappingDialog::MappingRow::MappingRow(Props props, QWidget *parent) : QWidget(parent) {
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto *label = new ClientSupervisorTextBlock({.text = props.label, .size = 13}, this);
    label->setFixedWidth(ClientSupervisorCallLimitsImportDialogStyle{}.labelWidth);
    line->addWidget(label);
    picker_ = new VexoComboBox({.accessibleName = props.label, .key = props.key}, this);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picker_->setMinimumWidth(0);
    line->addWidget(picker_, 1);
    setProps(std::move(props));
}

void MappingDialog::MappingRow::setProps(Props props) {
    props_ = std::move(props);
    QList<VexoComboBox::Item> items{{noColumn, u"Не выбрано"_s}};
    for (int i = 0; i < props_.headers.size(); ++i) {
        const QString &header = props_.headers[i];
        items.append({QString::number(i), outboundCustomerImportColumnLetters(i) + u" — "_s +
                                              (header.trimmed().isEmpty() ? u"(без заголовка)"_s : header)});
    }
    const auto selected = props_.selectedColumn;
    picker_->setProps({.items = std::move(items),
                       .selected = selected && *selected >= 0 ? QString::number(*selected) : noColumn,
                       .onChanged =
                           [this](const QString &value) {
                               bool ok = false;
                               const int column = value.toInt(&ok);
                               if (props_.onChanged)
                                   props_.onChanged(ok && column >= 0 ? std::optional<int>(column)
                                                                      : std::nullopt);
                           },
                       .accessibleName = props_.label,
                       .key = props_.key});
}

async::Future<std::optional<ClientSupervisorCallLimitsImportLimits>> MappingDialog::ask(Options options) {
    auto *dialog = new MappingDialog(std::move(options));
    return dialog->answer();
}

MappingDialog::ClientSupervisorCallLimitsImportMappingDialog(Options options)
    : ClientSupervisorOutboundDialogFrame(options.parent, QString::fromLatin1(key),
                                          ClientSupervisorCallLimitsImportDialogStyle{}.maximumWidth,
                                          ClientSupervisorCallLimitsImportDialogStyle{}.content),
      options_(std::move(options)) {
    answer_ = completer_.future();
    const auto guessed = ClientSupervisorCallLimitsImportMapping::guess(options_.inspection.headers);
    state_.columns = {guessed.userIdColumn, guessed.fullNameColumn, guessed.limitColumn};
    steps_ = new QStackedLayout(content());
    mapping_ = buildMapping();
    steps_->addWidget(mapping_);
    cancel_ = new VexoButton(
        {.text = u"Отмена"_s, .variant = VexoButtonVariant::secondary, .key = QString::fromLatin1(cancelKey)},
        frame());
    check_ = new VexoButton({.text = u"Проверить"_s, .key = QString::fromLatin1(checkKey)}, frame());
    buttons()->addWidget(cancel_);
    buttons()->addWidget(check_);
    refresh();
    present();
}

MappingDialog::~ClientSupervisorCallLimitsImportMappingDialog() {
    if (!completer_.isCompleted())
        completer_.complete(std::optional<ClientSupervisorCallLimitsImportLimits>());
}

QWidget *MappingDialog::buildMapping() {
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dialogStyle_.fieldGap);
    auto *intro = new ClientSupervisorTextBlock({.text = u"Найдено строк: "_s +
                                                         QString::number(options_.inspection.rowCount) +
                                                         u". Выберите столбцы первого листа."_s,
                                                 .size = dialogStyle_.textSize,
                                                 .maxLines = 2,
                                                 .key = QString::fromLatin1(introKey)});
    intro->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(intro);
    for (std::size_t field = 0; field < fields.size(); ++field) {
        rows_[field] = new MappingRow(
            {.label = fields[field].label,
             .headers = options_.inspection.headers,
             .selectedColumn = state_.columns[field],
             .onChanged = [this, field](std::optional<int> column) { setColumn(Field(field), column); },
             .key = QString::fromLatin1(fieldKeyPrefix) + fields[field].key},
            page);
        column->addWidget(rows_[field]);
    }
    column->addWidget(new ClientSupervisorTextBlock({.text = u"Пустой лимит будет сохранён как 0."_s,
                                                     .size = dialogStyle_.captionSize,
                                                     .color = &VexoColorScheme::textSecondary},
                                                    page));
    invalid_ = new ClientSupervisorTextBlock({.size = dialogStyle_.captionSize,
                                              .color = &VexoColorScheme::danger,
                                              .maxLines = 2,
                                              .key = QString::fromLatin1(invalidKey)},
                                             page);
    invalid_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(invalid_);
    checkError_ = new ClientSupervisorTextBlock({.size = dialogStyle_.captionSize,
                                                 .color = &VexoColorScheme::danger,
                                                 .maxLines = 3,
                                                 .key = QString::fromLatin1(checkErrorKey)},
                                                page);
    checkError_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(checkError_);
    column->addStretch(1);
    return page;
}

void MappingDialog::refresh() {
    const bool previewing = state_.result.has_value();
    const bool checking = state_.checking;
    setTitle(previewing ? PreviewDialog::title() : u"Импорт операторов"_s);
    steps_->setCurrentWidget(previewing && preview_ ? static_cast<QWidget *>(preview_) : mapping_);
    const std::optional<QString> reason = state_.invalidReason();
    invalid_->setVisible(reason.has_value());
    if (reason) {
        auto props = invalid_->props();
        props.text = *reason;
        invalid_->setProps(std::move(props));
    }
    checkError_->setVisible(state_.checkError.has_value());
    if (state_.checkError) {
        auto props = checkError_->props();
        props.text = *state_.checkError;
        checkError_->setProps(std::move(props));
    }
    // While a check runs nothing takes a press or the focus.
    mapping_->setEnabled(!checking);
    cancel_->setVisible(!previewing);
    check_->setVisible(!previewing);
    setButton(cancel_, u"Отмена"_s,
              checking ? std::function<void()>() : std::function<void()>([this] { dismiss(); }));
    setButton(
        check_, checking ? u"Проверка…"_s : u"Проверить"_s,
        !checking && !reason ? std::function<void()>([this] { check().ignore(); }) : std::function<void()>());
}

void MappingDialog::setColumn(Field field, std::optional<int> column) {
    if (state_.checking || state_.result) return;
    state_.columns[field] = column && *column >= 0 ? column : std::nullopt;
    refresh();
}

async::Future<void> MappingDialog::check() {
    if (state_.checking || state_.result || state_.invalidReason()) co_return;
    const auto alive = alive_.token();
    state_.checking = true;
    state_.checkError.reset();
    refresh();
    std::optional<ClientSupervisorCallLimitsImportResult> result;
    std::optional<QString> error;
    try {
        if (!options_.onCheck) throw std::runtime_error("no check");
        // The entry point checks the size at the call: that failure is this check's too.
        auto parsing = options_.onCheck(state_.mapping());
        result = co_await parsing;
    } catch (const ClientSupervisorXlsxException &failure) {
        error = failure.message();
    } catch (...) {
        error = u"Не удалось проверить файл. Повторите проверку."_s;
    }
    if (!alive || isClosing()) co_return;
    state_.checking = false;
    state_.checkError = error;
    if (result) {
        state_.result = std::move(result);
        showPreview();
    }
    refresh();
}

void MappingDialog::showPreview() {
    if (preview_) {
        steps_->removeWidget(preview_);
        delete preview_;
    }
    preview_ = new PreviewDialog(
        {.result = *state_.result,
         .onBack = [this] { back(); },
         .onConfirm = [this](const ClientSupervisorCallLimitsImportLimits &limits) { finish(limits); },
         .onClose = [this] { dismiss(); }});
    steps_->addWidget(preview_);
    for (VexoButton *button : preview_->buttons()) buttons()->addWidget(button);
}

void MappingDialog::back() {
    if (state_.checking || !state_.result) return;
    state_.result.reset();
    if (preview_) {
        steps_->removeWidget(preview_);
        // A press of its own button is running: the preview goes once it returns.
        preview_->hide();
        for (VexoButton *button : preview_->buttons()) button->hide();
        preview_->deleteLater();
        preview_ = nullptr;
    }
    refresh();
}

void MappingDialog::dismiss() {
    if (state_.checking) return;
    finish(std::nullopt);
}

void MappingDialog::finish(std::optional<ClientSupervisorCallLimitsImportLimits> answer) {
    if (isClosing()) return;
    close();
    if (!completer_.isCompleted()) completer_.complete(std::move(answer));
}

}  // namespace vexo
