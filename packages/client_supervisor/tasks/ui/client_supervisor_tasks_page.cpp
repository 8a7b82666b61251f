#include "client_supervisor/tasks/ui/client_supervisor_tasks_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "client_supervisor/tasks/ui/client_supervisor_task_detail_page.h"
#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "client_supervisor/tasks/ui/client_supervisor_tasks_list_page.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"

namespace vexo {
namespace {

using Kind = ClientSupervisorRouteKind;

constexpr int titleHeight = 36;
constexpr int noticeMaxWidth = 520;
constexpr int dividerHeight = 1;

// The editor of a task until the section has its own: the workspace's placeholder for the route,
// whose "Закрыть" goes back.
QWidget *createTaskEditorPage(const ClientSupervisorRoute &, ClientSupervisorTaskEditorInputs inputs,
                              const std::function<void(const ClientApplicationRoute &)> &, QWidget *parent) {
    return new ClientSupervisorTaskEditorPage(inputs.queueId, std::move(inputs.dependencies),
                                              inputs.fileGateway, std::move(inputs.onClose),
                                              std::move(inputs.onSaved), std::move(inputs.onFailure), parent);
}

// A line in the divider colour across the page.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) {
        setFixedHeight(dividerHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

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

}  // namespace

ClientSupervisorTasksPage::ClientSupervisorTasksPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("client-supervisor-tasks-section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = build();
    layout->addWidget(content_);
}

QWidget *ClientSupervisorTasksPage::build() {
    const ClientSupervisorRoute &route = props_.route;
    const auto navigate = props_.onNavigate;
    const auto back = props_.onBack;
    const auto toDetail = [navigate](const QString &queueId) {
        if (navigate) navigate(ClientSupervisorRoute::taskDetail(queueId).toApplicationRoute());
    };
    switch (route.kind()) {
        case Kind::root:
            return new ClientSupervisorTasksListPage({.dependencies = props_.dependencies,
                                                      .pageStateStore = props_.pageStateStore,
                                                      .snapshotCache = props_.snapshotCache,
                                                      .onOpenTask = toDetail,
                                                      .onFailure = props_.onFailure},
                                                     this);
        case Kind::detail: {
            const QString queueId = route.id().value_or(QString());
            return new ClientSupervisorTaskDetailPage(
                {.queueId = queueId,
                 .dependencies = props_.dependencies,
                 .pageStateStore = props_.pageStateStore,
                 .snapshotCache = props_.snapshotCache,
                 .onNavigate = navigate,
                 .onEdit =
                     [navigate, queueId] {
                         if (navigate)
                             navigate(ClientSupervisorRoute::taskEdit(queueId).toApplicationRoute());
                     },
                 .fileGateway = props_.exportFileGateway,
                 .onFailure = props_.onFailure},
                this);
        }
        case Kind::edit: {
            const QString queueId = route.id().value_or(QString());
            ClientSupervisorTaskEditorInputs inputs{.queueId = queueId,
                                                    .dependencies = props_.dependencies,
                                                    .fileGateway = props_.editorFileGateway,
                                                    .onClose =
                                                        [back] {
                                                            if (back) back();
                                                        },
                                                    .onSaved = [toDetail, queueId] { toDetail(queueId); },
                                                    .onFailure = props_.onFailure};
            if (props_.createEditor) return props_.createEditor(std::move(inputs), this);
            return createTaskEditorPage(route, std::move(inputs), navigate, this);
        }
        case Kind::create:
            return new TaskCreationUnavailablePage(
                [back] {
                    if (back) back();
                },
                this);
        case Kind::userDetail:
            break;
    }
    auto *empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("client-supervisor-tasks-empty-route"));
    return empty;
}

void ClientSupervisorTasksPage::requestClose() {
    if (auto *editor = dynamic_cast<ClientSupervisorCloseRequest *>(content_)) {
        editor->requestClose();
        return;
    }
    if (props_.onBack) props_.onBack();
}

TaskCreationUnavailablePage::TaskCreationUnavailablePage(std::function<void()> onClose, QWidget *parent)
    : QWidget(parent) {
    setObjectName(pageKey);
    title_ = new QLabel(QStringLiteral("Создание задачи"), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("client-supervisor-task-create-title"));
    title_->setFixedHeight(titleHeight);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *notice = new VexoInfoBar(
        {.title = QStringLiteral("Создание пока недоступно"),
         .content =
             QStringLiteral("Текущий QueueService и legacy-клиент поддерживают редактирование существующих "
                            "задач, но не предоставляют операцию создания с новым идентификатором."),
         .severity = VexoInfoBarSeverity::information,
         .key = QStringLiteral("client-supervisor-task-create-notice")},
        this);
    notice->setMaximumWidth(noticeMaxWidth);
    // Nothing to dismiss: the notice is the page.
    notice->closeButton()->hide();

    auto *close = new VexoButton({.text = QStringLiteral("Закрыть"),
                                  .onPressed =
                                      [onClose = std::move(onClose)] {
                                          if (onClose) onClose();
                                      },
                                  .variant = VexoButtonVariant::secondary,
                                  .key = closeKey},
                                 this);

    const VexoThemeData &theme = theme_.data();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme.spacing().md, theme.spacing().xxs, theme.spacing().md,
                               theme.spacing().md);
    column->setSpacing(0);
    column->addWidget(title_);
    column->addStretch(1);
    // Centred and as wide as the section lets it be, up to its maximum; its height follows.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    notice->setSizePolicy(policy);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->addStretch(1);
    noticeRow->addWidget(notice, 100);
    noticeRow->addStretch(1);
    column->addLayout(noticeRow);
    column->addStretch(1);
    column->addWidget(new Divider(this));
    column->addSpacing(theme.spacing().xs);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(close);
    column->addLayout(row);
    applyTheme();
}

bool TaskCreationUnavailablePage::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void TaskCreationUnavailablePage::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextStyle style =
        theme.toolkitTheme().typography().title.withColor(theme.colorScheme().textPrimary);
    title_->setFont(style.font());
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, style.color);
    title_->setPalette(palette);
}

}  // namespace vexo
