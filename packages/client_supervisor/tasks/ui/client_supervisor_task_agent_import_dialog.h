#pragma once

// The task editor's agent import dialog, in two contents of one modal frame:
//   - the mapping (AgentImportMappingDialog): four rows (AgentImportMappingRow) that pick the
//     columns of the user id, the full name, the priority and the plan, guessed from the headers;
//     "Проверить файл" hands the mapping to onPrepare and, with a prepared import, shows the
//     preview in its place. While a check runs the dialog takes no input and cannot be closed; the
//     error of the last failed check stays until the next check;
//   - the preview (AgentImportPreviewDialog): the counts, the accepted agents with their priority
//     and plan, the rejected lines with their place and value; "Назад" returns to the same
//     choices, the primary button closes the dialog with the prepared import.
// The dialog answers the prepared import once confirmed, none when it was closed.
//
//     auto prepared = co_await AgentImportMappingDialog::open(
//         {.parent = page, .inspection = inspection, .onPrepare = [&](const auto &m) { return prepare(m);
//         }});
//
// Use on the UI thread with a current scheduler.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_dialog_frame.h"
#include "client_supervisor/tasks/client_supervisor_task_agent_import.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

class QStackedLayout;

namespace vexo {

class ClientSupervisorTextBlock;
class VexoButton;
class VexoComboBox;

struct AgentImportPreviewRow {
    QString userId = {};  // the user key
    QString label = {};
    SupervisorTaskAgentSettings settings = {};
};

struct PreparedAgentImport {
    ClientSupervisorTaskAgentImportResult result = {};
    // The accepted agents merged with the composition, by user key.
    QMap<QString, SupervisorTaskAgentSettings> agentSettings = {};
    QList<AgentImportPreviewRow> rows = {};
};

// Where an error lies: the column's letters and the row ("C5"), or "Строка 1" without a column.
QString agentImportErrorPlace(const ClientSupervisorTaskAgentImportError &error);

class AgentImportMappingRow : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label = {};
        QStringList headers = {};
        std::optional<int> selectedColumn = {};
        std::function<void(std::optional<int>)> onChanged = {};
        QString key = {};
    };

    explicit AgentImportMappingRow(Props props, QWidget *parent = nullptr);
    void setProps(Props props);
    VexoComboBox *picker() const { return picker_; }

private:
    Props props_;
    ClientSupervisorTextBlock *label_;
    VexoComboBox *picker_;
};

class AgentImportPreviewDialog : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorTaskAgentImportResult result = {};
        QList<AgentImportPreviewRow> rows = {};
        std::function<void()> onBack = {};
        std::function<void()> onClose = {};
        std::function<void()> onConfirm = {};
    };

    explicit AgentImportPreviewDialog(Props props, QWidget *parent = nullptr);

private:
    Props props_;
};

class AgentImportMappingDialog : public ClientSupervisorOutboundDialogFrame {
    Q_OBJECT
public:
    static constexpr const char *key = "client-supervisor-task-agent-import-dialog";

    struct Options {
        QWidget *parent = nullptr;
        ClientSupervisorTaskAgentWorkbookInspection inspection = {};
        std::function<async::Future<std::optional<PreparedAgentImport>>(
            const ClientSupervisorTaskAgentImportMapping &)>
            onPrepare = {};
    };

    static async::Future<std::optional<PreparedAgentImport>> open(Options options);

    explicit AgentImportMappingDialog(Options options);
    ~AgentImportMappingDialog() override;

    async::Future<std::optional<PreparedAgentImport>> answer() const { return answer_; }
    const ClientSupervisorTaskAgentImportMapping &mapping() const { return mapping_; }
    bool isChecking() const { return checking_; }
    // The validity line, empty while the mapping is valid.
    QString invalidText() const;

    async::Future<void> check();
    void back();
    // Closes without a result, unless a check runs.
    void dismiss();

protected:
    void escape() override { dismiss(); }

private:
    void refresh();
    void setColumn(int field, std::optional<int> column);
    void finish(std::optional<PreparedAgentImport> result);

    Options options_;
    ClientSupervisorTaskAgentImportMapping mapping_;
    bool checking_ = false;
    std::optional<QString> checkError_;
    std::optional<PreparedAgentImport> prepared_;
    QStackedLayout *steps_ = nullptr;
    QWidget *mappingPage_ = nullptr;
    AgentImportPreviewDialog *preview_ = nullptr;
    std::array<AgentImportMappingRow *, 4> rows_ = {};
    ClientSupervisorTextBlock *invalid_ = nullptr;
    ClientSupervisorTextBlock *checkErrorLabel_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *check_ = nullptr;
    async::Completer<std::optional<PreparedAgentImport>> completer_;
    async::Future<std::optional<PreparedAgentImport>> answer_;
    async::Alive alive_;
};

}  // namespace vexo
