#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "client_application/views/client_application_workspace_shell.h"
#include "client_operator/status/ui/client_operator_restricted_status_view.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_text_input.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;

constexpr int dialogWidth = 368;
constexpr int workspaceWidth = 960;
constexpr int workspaceHeight = 540;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// One key press per character, as typing delivers them.
void type(QWidget *editor, const QString &text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(editor, &release);
    }
}

// The break comment question as it opens, taken out of its window into the page; `typed` entered.
std::unique_ptr<QWidget> commentDialog(const VexoThemeData &theme, const QString &typed) {
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    auto specimen = specimenFrame(theme, host);
    // Never answered: the dialog, made over the specimen's window, goes with the specimen.
    showOperatorBreakCommentDialog(host).ignore();
    auto *dialog = host->window()->findChild<VexoContentDialog *>();
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedWidth(dialogWidth);
    column->addWidget(dialog);
    dialog->show();
    if (!typed.isEmpty()) type(dialog->findChild<VexoTextInput *>()->editor(), typed);
    // As a window it opens at its size hint; in a page short of room the wrapped title's small
    // minimum would let the layout squeeze the comment's box instead.
    dialog->setMinimumHeight(dialog->sizeHint().height());
    return specimen;
}

QLabel *standIn(const char *text) {
    auto *label = new QLabel(s(text));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The operator's window on a break: the frame with its pane stays underneath, out of reach, and the
// cover lies over all of it.
std::unique_ptr<QWidget> breakOverWorkspace(const VexoThemeData &theme) {
    auto *screen = new QWidget;
    screen->setFixedSize(workspaceWidth, workspaceHeight);
    auto *stack = new QStackedLayout(screen);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto *workspace =
        new ClientApplicationWorkspaceShell({.destinations = {{s("operator"), s("Оператор"), QIcon()},
                                                              {s("supervisor"), s("Супервизор"), QIcon()}},
                                             .currentWorkspace = s("operator"),
                                             .body = standIn("Страница рабочего места"),
                                             .notificationButton = standIn("Уведомления"),
                                             .leadingAction = standIn("Настройки"),
                                             .userStatus = standIn("Перерыв"),
                                             .rightPane = standIn("Звонки"),
                                             .rightPaneVisible = true,
                                             .rightPaneWidth = 300});
    workspace->setEnabled(false);
    const DateTime now = async::Scheduler::current().now();
    auto *cover = new ClientOperatorRestrictedStatusView({.mode = ClientOperatorCallAreaMode::onBreak,
                                                          .startedAt = now.add(-(12min + 5s) - 500ms),
                                                          .comment = s("Обед"),
                                                          .onResume = [] {},
                                                          .onBusy = [] {}});
    stack->addWidget(workspace);
    stack->addWidget(cover);
    stack->setCurrentWidget(cover);
    return specimenFrame(theme, screen, QMargins());
}

}  // namespace

std::vector<GallerySpecimen> operatorBreakSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({s("comment_dialog"), commentDialog(theme, {})});
    specimens.push_back({s("comment_dialog_140"),
                         commentDialog(theme, s("Ушла на обед в столовую на первом этаже, вернусь к 15:00. "
                                                "Если позвонит клиент из очереди «Продажи» по договору "
                                                "поставки, передайте Наталье."))});
    specimens.push_back({s("break_over_workspace"), breakOverWorkspace(theme)});
    return specimens;
}

}  // namespace vexo::gallery
