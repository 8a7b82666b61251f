#pragma once

// The dialogs of the call-limit import, on the outbound dialogs' modal frame:
//   - ClientSupervisorCallLimitsImportMappingDialog: "Импорт операторов". The supervisor says which
//     column of the first sheet holds the user id, the full name and the limit (guessed from the
//     headers when it opens); "Проверить" parses the file with that choice through `onCheck` and
//     shows the preview in place of the mapping. While a check runs nothing takes input and the
//     dialog does not close; a failed check keeps the mapping with its message.
//   - ClientSupervisorCallLimitsImportPreviewDialog: "Проверка импорта", the counts and every
//     rejected row ("C5 — …", "Строка 5 — …"); "Назад" returns to the same choice, the filled
//     button answers the accepted limits.
// The mapping dialog answers the accepted limits, or none when it was cancelled or closed.
//
//     auto limits = co_await ClientSupervisorCallLimitsImportMappingDialog::ask(
//         {.parent = page, .inspection = inspection,
//          .onCheck = [=](const auto &mapping) { return parseClientSupervisorCallLimitsXlsx(bytes, all,
//          mapping); }});
//
// Use on the UI thread with a current scheduler.

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "client_supervisor/call_limits/client_supervisor_call_limits_import.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_dialog_frame.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

class QStackedLayout;

namespace vexo {

class ClientSupervisorTextBlock;
class VexoButton;
class VexoComboBox;

using ClientSupervisorCallLimitsImportLimits = QMap<QString, std::optional<qint64>>;

// "C5 — message" for an error at a column, "Строка 5 — message" without one.
QString clientSupervisorCallLimitsImportErrorLine(const ClientSupervisorCallLimitsImportError &error);

struct ClientSupervisorCallLimitsImportDialogStyle {
    int maximumWidth = 600;
    QSize content = {520, 300};
    int fieldGap = 10;
    int labelWidth = 150;
    int errorRowHeight = 24;
    int errorListHeight = 220;
    int textSize = 13;
    int captionSize = 12;
};

class ClientSupervisorCallLimitsImportPreviewDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *key = "call-limits-import-preview";
    static constexpr const char *countsKey = "call-limits-import-preview-counts";
    static constexpr const char *errorsKey = "call-limits-import-preview-errors";
    static constexpr const char *backKey = "call-limits-import-back";
    static constexpr const char *closeKey = "call-limits-import-close";
    static constexpr const char *confirmKey = "call-limits-import-confirm";

    struct Props {
        ClientSupervisorCallLimitsImportResult result = {};
        std::function<void()> onBack = {};
        std::function<void(const ClientSupervisorCallLimitsImportLimits &)> onConfirm = {};
        // Closes without an answer.
        std::function<void()> onClose = {};
    };

    explicit ClientSupervisorCallLimitsImportPreviewDialog(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorCallLimitsImportPreviewDialog() override;

    static QString title() { return QStringLiteral("Проверка импорта"); }
    // Its buttons, in order, for the frame's button row; they go with the preview.
    QList<VexoButton *> buttons() const;

private:
    Props props_;
    ClientSupervisorCallLimitsImportDialogStyle style_;
    QPointer<VexoButton> back_;
    QPointer<VexoButton> close_;
    QPointer<VexoButton> confirm_;
};

class ClientSupervisorCallLimitsImportMappingDialog : public ClientSupervisorOutboundDialogFrame {
    Q_OBJECT
public:
    static constexpr const char *key = "call-limits-import-dialog";
    static constexpr const char *introKey = "call-limits-import-intro";
    static constexpr const char *invalidKey = "call-limits-import-invalid";
    static constexpr const char *checkErrorKey = "call-limits-import-check-error";
    static constexpr const char *cancelKey = "call-limits-import-cancel";
    static constexpr const char *checkKey = "call-limits-import-check";
    // The column pickers: this prefix and "user-id", "full-name" or "limit".
    static constexpr const char *fieldKeyPrefix = "call-limits-import-field-";

    enum Field { userId, fullName, limit };

    struct MappingState {
        std::array<std::optional<int>, 3> columns = {};
        bool checking = false;
        std::optional<QString> checkError = {};
        // Present: the preview shows.
        std::optional<ClientSupervisorCallLimitsImportResult> result = {};

        // The first broken rule of the choice, none when it may be checked.
        std::optional<QString> invalidReason() const;
        ClientSupervisorCallLimitsImportMapping mapping() const;
    };

    // One field: its label and a picker of "Не выбрано" and the sheet's columns.
    class MappingRow : public QWidget {
    public:
        struct Props {
            QString label = {};
            QStringList headers = {};
            std::optional<int> selectedColumn = {};
            std::function<void(std::optional<int>)> onChanged = {};
            QString key = {};
        };
        explicit MappingRow(Props props, QWidget *parent = nullptr);
        void setProps(Props props);
        VexoComboBox *picker() const { return picker_; }

    private:
        Props props_;
        VexoComboBox *picker_;
    };

    struct Options {
        QWidget *parent = nullptr;
        ClientSupervisorCallLimitsWorkbookInspection inspection = {};
        std::function<async::Future<ClientSupervisorCallLimitsImportResult>(
            const ClientSupervisorCallLimitsImportMapping &)>
            onCheck = {};
    };

    static async::Future<std::optional<ClientSupervisorCallLimitsImportLimits>> ask(Options options);

    explicit ClientSupervisorCallLimitsImportMappingDialog(Options options);
    ~ClientSupervisorCallLimitsImportMappingDialog() override;

    async::Future<std::optional<ClientSupervisorCallLimitsImportLimits>> answer() const { return answer_; }
    const MappingState &state() const { return state_; }
    ClientSupervisorCallLimitsImportPreviewDialog *preview() const { return preview_; }

    void setColumn(Field field, std::optional<int> column);
    async::Future<void> check();
    // Closes without an answer, unless a check runs.
    void dismiss();

protected:
    void escape() override { dismiss(); }

private:
    QWidget *buildMapping();
    void showPreview();
    void back();
    void refresh();
    void finish(std::optional<ClientSupervisorCallLimitsImportLimits> answer);

    Options options_;
    ClientSupervisorCallLimitsImportDialogStyle dialogStyle_;
    MappingState state_;
    QStackedLayout *steps_ = nullptr;
    QWidget *mapping_ = nullptr;
    ClientSupervisorCallLimitsImportPreviewDialog *preview_ = nullptr;
    std::array<MappingRow *, 3> rows_ = {};
    ClientSupervisorTextBlock *invalid_ = nullptr;
    ClientSupervisorTextBlock *checkError_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *check_ = nullptr;
    async::Completer<std::optional<ClientSupervisorCallLimitsImportLimits>> completer_;
    async::Future<std::optional<ClientSupervisorCallLimitsImportLimits>> answer_;
    async::Alive alive_;
};

}  // namespace vexo
