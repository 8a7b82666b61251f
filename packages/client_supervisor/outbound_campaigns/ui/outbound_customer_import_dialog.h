#pragma once

// OutboundCustomerImportDialog: takes a picked customer workbook into an outbound campaign in two
// steps. Mapping: each customer field gets a column of the first sheet (guessed from the header
// names), and "Проверить файл" parses the same bytes with that mapping. Preview: the counts, the
// policy for customer ids that exist already and the row errors; "Импортировать N" hands the valid
// rows and the policy to the page's submit callback (after a confirmation for "clear"). The dialog
// answers the result once the server accepted it, none when it was dismissed. While a check or a
// submission runs (busy), Escape and closing do nothing and the controls that would start another
// one are off; a refused submission keeps the preview with its bar.
//
//     auto result = co_await OutboundCustomerImportDialog::ask(
//         {.parent = page, .file = file, .inspection = inspection,
//          .onSubmit = [&](const auto &r) { return controller.importCustomers(r.policy, r.preview.rows); }});
//
// Use on the UI thread with a current scheduler.

#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "client_supervisor/outbound_campaigns/files/outbound_customer_import.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_dialog_frame.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/files/vexo_local_file.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace vexo {

class ClientSupervisorLazyList;
class VexoButton;
class VexoComboBox;
class VexoInfoBar;

struct OutboundCustomerImportDialogResult {
    ClientSupervisorOutboundCustomerImportPreview preview;
    SupervisorOutboundCustomerConflictPolicy policy = SupervisorOutboundCustomerConflictPolicy::replace;
};

struct OutboundCustomerImportDialogState {
    enum Field { customerId, phones, name, comment, created, start };
    std::array<std::optional<int>, 6> columns = {};
    std::optional<ClientSupervisorOutboundCustomerImportPreview> preview = {};
    std::optional<SupervisorOutboundCustomerConflictPolicy> policy =
        SupervisorOutboundCustomerConflictPolicy::replace;
    std::optional<QString> error = {};
    bool checking = false;
    bool importing = false;
    bool submitFailed = false;
    bool completed = false;

    bool busy() const { return checking || importing || completed; }
    // Some column is chosen for two or more fields.
    bool hasDuplicateColumn() const;
    bool canCheck() const;
    bool canImport() const;
    ClientSupervisorOutboundCustomerImportMapping mapping() const;
};

// "A", "Z", "AA" for the 0-based columns 0, 25, 26.
QString outboundCustomerImportColumnLetters(int column);
// The columns guessed from the header names (trimmed, lower-cased), the first match from the left.
std::array<std::optional<int>, 6> guessOutboundCustomerImportColumns(const QStringList &headers);

struct OutboundCustomerImportDialogStyle {
    int maximumWidth = 600;
    QSize content = {520, 390};
    int fieldGap = 10;
    int labelWidth = 150;
    int ringSize = 14;
    int errorRowHeight = 28;
    int textSize = 13;
    int captionSize = 12;
};

class OutboundCustomerImportDialog : public ClientSupervisorOutboundDialogFrame {
    Q_OBJECT
public:
    static constexpr const char *key = "client-supervisor-outbound-customer-import-dialog";
    static constexpr const char *checkKey = "client-supervisor-outbound-customer-import-check";
    static constexpr const char *cancelKey = "client-supervisor-outbound-customer-import-cancel";
    static constexpr const char *backKey = "client-supervisor-outbound-customer-import-back";
    static constexpr const char *submitKey = "client-supervisor-outbound-customer-import-submit";
    static constexpr const char *policyKey = "client-supervisor-outbound-customer-import-policy";
    static constexpr const char *duplicateKey = "client-supervisor-outbound-customer-import-duplicate";
    static constexpr const char *checkFailedKey = "client-supervisor-outbound-customer-import-check-failed";
    static constexpr const char *submitFailedKey = "client-supervisor-outbound-customer-import-submit-failed";
    static constexpr const char *countsKey = "client-supervisor-outbound-customer-import-counts";
    static constexpr const char *errorsKey = "client-supervisor-outbound-customer-import-errors";
    static constexpr const char *truncatedKey = "client-supervisor-outbound-customer-import-truncated";
    static constexpr const char *noErrorsKey = "client-supervisor-outbound-customer-import-no-errors";
    // The field pickers: this prefix and 0..5 in the order of OutboundCustomerImportDialogState::Field.
    static constexpr const char *fieldKeyPrefix = "client-supervisor-outbound-customer-import-field-";

    struct Options {
        QWidget *parent = nullptr;
        VexoLocalFile file;
        ClientSupervisorOutboundCustomerWorkbookInspection inspection;
        std::function<async::Future<bool>(const OutboundCustomerImportDialogResult &)> onSubmit = {};
    };

    static async::Future<std::optional<OutboundCustomerImportDialogResult>> ask(Options options);

    explicit OutboundCustomerImportDialog(Options options);
    ~OutboundCustomerImportDialog() override;

    async::Future<std::optional<OutboundCustomerImportDialogResult>> answer() const { return answer_; }
    const OutboundCustomerImportDialogState &state() const { return state_; }

    async::Future<void> checkFile();
    async::Future<void> completeImport();
    // Closes without a result unless busy.
    void dismiss();
    void setColumn(OutboundCustomerImportDialogState::Field field, std::optional<int> column);
    void setPolicy(SupervisorOutboundCustomerConflictPolicy policy);
    void back();

protected:
    void escape() override { dismiss(); }

private:
    QWidget *buildMapping();
    QWidget *buildPreview();
    void refresh();
    void finish(std::optional<OutboundCustomerImportDialogResult> result);
    QWidget *buttonContent(const QString &text, bool ring);

    Options options_;
    OutboundCustomerImportDialogStyle dialogStyle_;
    OutboundCustomerImportDialogState state_;
    QStackedLayout *steps_ = nullptr;
    QWidget *mapping_ = nullptr;
    QWidget *preview_ = nullptr;
    std::array<VexoComboBox *, 6> fields_ = {};
    VexoInfoBar *duplicateBar_ = nullptr;
    VexoInfoBar *checkFailedBar_ = nullptr;
    VexoInfoBar *submitFailedBar_ = nullptr;
    VexoComboBox *policy_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *back_ = nullptr;
    VexoButton *check_ = nullptr;
    VexoButton *submit_ = nullptr;
    bool checkRing_ = false;
    bool submitRing_ = false;
    async::Completer<std::optional<OutboundCustomerImportDialogResult>> completer_;
    async::Future<std::optional<OutboundCustomerImportDialogResult>> answer_;
    async::Alive alive_;
};

}  // namespace vexo
