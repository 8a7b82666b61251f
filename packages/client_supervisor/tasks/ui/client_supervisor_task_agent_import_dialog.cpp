#include "client_supervisor/tasks/ui/client_supervisor_task_agent_import_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "client_supervisor/outbound_campaigns/ui/outbound_customer_import_dialog.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using Mapping = ClientSupervisorTaskAgentImportMapping;

const QString prefix = QStringLiteral("client-supervisor-task-agent-import-");
const QString noColumn = QStringLiteral("none");

constexpr int textSize = 13;
constexpr int noteSize = 12;
constexpr int labelWidth = 150;
constexpr int fieldGap = 10;
constexpr int lineHeight = 28;
constexpr int valueWidth = 90;
const QSize contentSize(520, 380);

struct Field {
    const char *label;
    const char *key;
    std::optional<int> Mapping::*column;
};
const std::array<Field, 4> fields = {{{"ID пользователя", "user-id", &Mapping::userIdColumn},
                                      {"ФИО", "full-name", &Mapping::fullNameColumn},
                                      {"Приоритет", "priority", &Mapping::priorityColumn},
                                      {"План", "plan", &Mapping::planColumn}}};

ClientSupervisorTextBlock *text(const QString &value, int size = textSize, int lines = 2,
                                QColor VexoColorScheme::*color = &VexoColorScheme::textPrimary,
                                QFont::Weight weight = QFont::Normal, const QString &key = {}) {
    auto *block = new ClientSupervisorTextBlock(
        {.text = value, .size = size, .weight = weight, .color = color, .maxLines = lines, .key = key});
    block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    block->setFixedHeight(lines * (size + 6) + 2);
    return block;
}

// A 1 px rule between the preview's lines, in the theme's divider colour.
class Rule : public QWidget {
public:
    Rule() { setFixedHeight(1); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().divider);
    }

private:
    VexoThemeCache theme_{this};
};

QWidget *rule() {
    return new Rule;
}

}  // namespace

QString agentImportErrorPlace(const ClientSupervisorTaskAgentImportError &error) {
    if (error.column && *error.column >= 0)
        return outboundCustomerImportColumnLetters(*error.column) + QString::number(error.row);
    return QStringLiteral("Строка ") + QString::number(error.row);
}

// ---- Mapping row

AgentImportMappingRow::AgentImportMappingRow(Props props, QWidget *parent) : QWidget(parent) {
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    label_ = new ClientSupervisorTextBlock({.size = textSize});
    label_->setFixedWidth(labelWidth);
    line->addWidget(label_);
    picker_ = new VexoComboBox({});
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picker_->setMinimumWidth(0);
    line->addWidget(picker_, 1);
    setProps(std::move(props));
}

void AgentImportMappingRow::setProps(Props props) {
    props_ = std::move(props);
    setObjectName(props_.key);
    label_->setProps({.text = props_.label, .size = textSize});
    QList<VexoComboBox::Item> items{{noColumn, QStringLiteral("Не выбрано")}};
    for (int i = 0; i < props_.headers.size(); ++i) {
        const QString header = props_.headers[i].trimmed();
        items.append(
            {QString::number(i), outboundCustomerImportColumnLetters(i) + QStringLiteral(" — ") +
                                     (header.isEmpty() ? QStringLiteral("(без заголовка)") : header)});
    }
    picker_->setProps({.items = items,
                       .selected = props_.selectedColumn ? QString::number(*props_.selectedColumn) : noColumn,
                       .onChanged =
                           [this](const QString &value) {
                               bool ok = false;
                               const int column = value.toInt(&ok);
                               const auto onChanged = props_.onChanged;
                               if (onChanged) onChanged(ok ? std::optional<int>(column) : std::nullopt);
                           },
                       .accessibleName = props_.label,
                       .key = props_.key + QStringLiteral("-picker")});
}

// ---- Preview

AgentImportPreviewDialog::AgentImportPreviewDialog(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(prefix + QStringLiteral("preview"));
    const qsizetype accepted = props_.result.agentSettings.size();
    const qsizetype failed = props_.result.errors.size();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(fieldGap);
    column->addWidget(text(QStringLiteral("Корректных строк: ") + QString::number(accepted) +
                               QStringLiteral(". Строк с ошибками: ") + QString::number(failed) + u'.',
                           textSize, 1, &VexoColorScheme::textPrimary, QFont::Normal,
                           prefix + QStringLiteral("summary")));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 8, 0);
    lines->setSpacing(4);
    if (accepted > 0) {
        auto *header = new QWidget;
        header->setObjectName(prefix + QStringLiteral("preview-header"));
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->addWidget(
            text(QStringLiteral("Оператор"), noteSize, 1, &VexoColorScheme::textSecondary, QFont::DemiBold),
            1);
        for (const char *caption : {"Приоритет", "План"}) {
            auto *cell = new ClientSupervisorTextBlock({.text = QString::fromUtf8(caption),
                                                        .size = noteSize,
                                                        .weight = QFont::DemiBold,
                                                        .color = &VexoColorScheme::textSecondary,
                                                        .alignment = Qt::AlignRight});
            cell->setFixedWidth(valueWidth);
            headerRow->addWidget(cell);
        }
        lines->addWidget(header);
        for (const AgentImportPreviewRow &row : props_.rows) {
            auto *item = new QWidget;
            item->setObjectName(prefix + QStringLiteral("preview-") + row.userId);
            auto *itemRow = new QHBoxLayout(item);
            itemRow->setContentsMargins(0, 0, 0, 0);
            itemRow->addWidget(text(row.label), 1);
            const std::array<std::pair<QString, qint64>, 2> values = {
                std::pair{QStringLiteral("priority-"), row.settings.priority},
                std::pair{QStringLiteral("plan-"), row.settings.planSuccessfulCalls}};
            for (const auto &[name, value] : values) {
                auto *cell = new ClientSupervisorTextBlock({.text = QString::number(value),
                                                            .size = textSize,
                                                            .alignment = Qt::AlignRight,
                                                            .key = prefix + name + row.userId});
                cell->setFixedWidth(valueWidth);
                itemRow->addWidget(cell);
            }
            lines->addWidget(item);
        }
    }
    for (int i = 0; i < failed; ++i) {
        const ClientSupervisorTaskAgentImportError &error = props_.result.errors[i];
        if (i > 0 || accepted > 0) lines->addWidget(rule());
        auto *item = new QWidget;
        item->setObjectName(prefix + QStringLiteral("error-") + QString::number(i));
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 2, 0, 2);
        itemColumn->setSpacing(2);
        itemColumn->addWidget(text(agentImportErrorPlace(error) + QStringLiteral(" — ") + error.message,
                                   textSize, 2, &VexoColorScheme::textPrimary, QFont::DemiBold,
                                   prefix + QStringLiteral("error-text-") + QString::number(i)));
        if (!error.value.isEmpty()) {
            itemColumn->addWidget(text(QStringLiteral("Значение: ") + error.value, noteSize, 1,
                                       &VexoColorScheme::textSecondary, QFont::Normal,
                                       prefix + QStringLiteral("error-value-") + QString::number(i)));
        }
        lines->addWidget(item);
    }
    lines->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(new VexoButton({.text = QStringLiteral("Назад"),
                                       .onPressed = props_.onBack,
                                       .variant = VexoButtonVariant::secondary,
                                       .key = prefix + QStringLiteral("back")}));
    buttons->addWidget(
        new VexoButton({.text = accepted > 0 ? QStringLiteral("Отмена") : QStringLiteral("Закрыть"),
                        .onPressed = props_.onClose,
                        .variant = VexoButtonVariant::secondary,
                        .key = prefix + QStringLiteral("close")}));
    if (accepted > 0) {
        const QString count = QString::number(accepted);
        buttons->addWidget(
            new VexoButton({.text = failed > 0 ? QStringLiteral("Импортировать корректные (") + count + u')'
                                               : QStringLiteral("Импортировать (") + count + u')',
                            .onPressed = props_.onConfirm,
                            .key = prefix + QStringLiteral("confirm")}));
    }
    column->addLayout(buttons);
}

// ---- Mapping dialog

async::Future<std::optional<PreparedAgentImport>> AgentImportMappingDialog::open(Options options) {
    auto *dialog = new AgentImportMappingDialog(std::move(options));
    return dialog->answer();
}

AgentImportMappingDialog::AgentImportMappingDialog(Options options)
    : ClientSupervisorOutboundDialogFrame(options.parent, QString::fromLatin1(key), std::nullopt,
                                          contentSize),
      options_(std::move(options)) {
    answer_ = completer_.future();
    mapping_ = guessClientSupervisorTaskAgentImportMapping(options_.inspection.headers);
    setTitle(QStringLiteral("Импорт Excel-файла"));
    steps_ = new QStackedLayout(content());
    mappingPage_ = new QWidget;
    auto *column = new QVBoxLayout(mappingPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(fieldGap);
    column->addWidget(text(QStringLiteral("Найдено строк: ") + QString::number(options_.inspection.rowCount) +
                               QStringLiteral(". Сопоставьте значения со столбцами файла."),
                           textSize, 2, &VexoColorScheme::textPrimary, QFont::Normal,
                           prefix + QStringLiteral("intro")));
    column->addWidget(
        text(QStringLiteral("Если «Приоритет» или «План» не выбраны, для всех импортированных агентов "
                            "будут установлены значения 1 и 0."),
             noteSize, 2, &VexoColorScheme::textSecondary, QFont::Normal, prefix + QStringLiteral("note")));
    for (std::size_t field = 0; field < fields.size(); ++field) {
        rows_[field] = new AgentImportMappingRow({});
        column->addWidget(rows_[field]);
    }
    invalid_ =
        text({}, noteSize, 1, &VexoColorScheme::danger, QFont::Normal, prefix + QStringLiteral("invalid"));
    column->addWidget(invalid_);
    checkErrorLabel_ = text({}, noteSize, 2, &VexoColorScheme::danger, QFont::Normal,
                            prefix + QStringLiteral("check-error"));
    column->addWidget(checkErrorLabel_);
    column->addStretch(1);
    steps_->addWidget(mappingPage_);

    cancel_ = new VexoButton({.text = QStringLiteral("Отмена"),
                              .variant = VexoButtonVariant::secondary,
                              .key = prefix + QStringLiteral("cancel")},
                             frame());
    check_ = new VexoButton(
        {.text = QStringLiteral("Проверить файл"), .key = prefix + QStringLiteral("check")}, frame());
    buttons()->addWidget(cancel_);
    buttons()->addWidget(check_);
    refresh();
    present();
}

AgentImportMappingDialog::~AgentImportMappingDialog() {
    if (!completer_.isCompleted()) completer_.complete(std::optional<PreparedAgentImport>());
}

QString AgentImportMappingDialog::invalidText() const {
    if (!mapping_.userIdColumn && !mapping_.fullNameColumn)
        return QStringLiteral("Выберите столбец ID или ФИО.");
    QList<int> chosen;
    for (const Field &field : fields) {
        const std::optional<int> &column = mapping_.*field.column;
        if (!column) continue;
        if (chosen.contains(*column))
            return QStringLiteral("Одному полю должен соответствовать один столбец.");
        chosen.append(*column);
    }
    return {};
}

void AgentImportMappingDialog::refresh() {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const int index = static_cast<int>(field);
        rows_[field]->setProps(
            {.label = QString::fromUtf8(fields[field].label),
             .headers = options_.inspection.headers,
             .selectedColumn = mapping_.*fields[field].column,
             .onChanged = [this, index](std::optional<int> column) { setColumn(index, column); },
             .key = prefix + QStringLiteral("mapping-") + QString::fromLatin1(fields[field].key)});
    }
    const QString invalid = invalidText();
    invalid_->setProps(
        {.text = invalid, .size = noteSize, .color = &VexoColorScheme::danger, .key = invalid_->props().key});
    invalid_->setVisible(!invalid.isEmpty());
    checkErrorLabel_->setProps({.text = checkError_.value_or(QString()),
                                .size = noteSize,
                                .color = &VexoColorScheme::danger,
                                .maxLines = 2,
                                .key = checkErrorLabel_->props().key});
    checkErrorLabel_->setVisible(checkError_.has_value());

    const bool previewing = preview_ != nullptr;
    setTitle(previewing ? QStringLiteral("Проверка импорта") : QStringLiteral("Импорт Excel-файла"));
    steps_->setCurrentWidget(previewing ? static_cast<QWidget *>(preview_) : mappingPage_);
    cancel_->setVisible(!previewing);
    check_->setVisible(!previewing);
    // While a check runs nothing takes the pointer or the focus, and the dialog does not close.
    content()->setEnabled(!checking_);
    auto cancel = cancel_->props();
    cancel.onPressed = checking_ ? std::function<void()>() : [this] { dismiss(); };
    cancel_->setProps(std::move(cancel));
    auto checkProps = check_->props();
    checkProps.text = checking_ ? QStringLiteral("Проверка…") : QStringLiteral("Проверить файл");
    checkProps.onPressed = !checking_ && invalid.isEmpty()
                               ? std::function<void()>([this] { check().ignore(); })
                               : std::function<void()>();
    check_->setProps(std::move(checkProps));
}

void AgentImportMappingDialog::setColumn(int field, std::optional<int> column) {
    if (checking_) return;
    mapping_.*fields[static_cast<std::size_t>(field)].column = column;
    refresh();
}

async::Future<void> AgentImportMappingDialog::check() {
    if (checking_ || !invalidText().isEmpty() || preview_ || !options_.onPrepare) co_return;
    checking_ = true;
    checkError_.reset();
    refresh();
    const auto alive = alive_.token();
    std::optional<PreparedAgentImport> prepared;
    std::optional<QString> failure;
    try {
        prepared = co_await options_.onPrepare(mapping_);
    } catch (const ClientSupervisorXlsxException &e) {
        failure = e.message();
    } catch (const VexoLocalFileException &e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Не удалось прочитать выбранный Excel-файл.");
    }
    if (!alive || isClosing()) co_return;
    checking_ = false;
    checkError_ = failure;
    if (prepared) {
        prepared_ = std::move(prepared);
        preview_ = new AgentImportPreviewDialog({.result = prepared_->result,
                                                 .rows = prepared_->rows,
                                                 .onBack = [this] { back(); },
                                                 .onClose = [this] { dismiss(); },
                                                 .onConfirm = [this] { finish(prepared_); }});
        steps_->addWidget(preview_);
    }
    refresh();
}

void AgentImportMappingDialog::back() {
    if (!preview_) return;
    steps_->removeWidget(preview_);
    preview_->hide();
    preview_->deleteLater();
    preview_ = nullptr;
    prepared_.reset();
    refresh();
}

void AgentImportMappingDialog::dismiss() {
    if (checking_) return;
    finish(std::nullopt);
}

void AgentImportMappingDialog::finish(std::optional<PreparedAgentImport> result) {
    if (isClosing()) return;
    close();
    if (!completer_.isCompleted()) completer_.complete(std::move(result));
}

}  // namespace vexo
