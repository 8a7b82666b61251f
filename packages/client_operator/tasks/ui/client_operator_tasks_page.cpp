#include "client_operator/tasks/ui/client_operator_tasks_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"

namespace vexo {

namespace {

constexpr int titleLineHeight = 36;
constexpr int headerHeight = 28;
constexpr int campaignLineHeight = 22;
constexpr int ringSize = 18;
constexpr int sectionGap = 8;

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

QLabel *textLabel(const QString &text, const VexoTextStyle &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    styleLabel(label, style);
    return label;
}

QString waitingTooltip(int count) {
    return QStringLiteral("Ожидающих звонков: ") + QString::number(count);
}

// A band tinted behind the queue's head line.
class TintedHeader final : public QWidget {
public:
    TintedHeader(QColor tint, QWidget *parent) : QWidget(parent), tint_(tint) {
        setFixedHeight(headerHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), tint_); }

private:
    QColor tint_;
};

}  // namespace

ClientOperatorTasksPage::ClientOperatorTasksPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    controller_ = std::make_unique<ClientOperatorTasksController>(
        props_.dependencies.directory, props_.onFailure, props_.dependencies.queueWaitsMonitor,
        props_.dependencies.queuesRepository);

    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    title_ = textLabel(QStringLiteral("Задачи"), type.title.withColor(theme.colorScheme().textPrimary), this);
    auto *title = title_;
    title->setObjectName(QStringLiteral("client-operator-tasks-title"));
    title->setFixedHeight(titleLineHeight);
    auto *strip = new QWidget(this);
    strip->setFixedHeight(2);
    progress_ =
        new VexoProgressBar({.height = 2, .key = QStringLiteral("client-operator-tasks-progress")}, strip);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(progress_);
    empty_ = textLabel(QStringLiteral("Нет назначенных очередей"),
                       type.body.withColor(theme.colorScheme().textSecondary), this);
    empty_->setObjectName(QStringLiteral("client-operator-tasks-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("client-operator-tasks-list"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme.spacing().sm, theme.spacing().xxs, theme.spacing().sm,
                               theme.spacing().sm);
    column->setSpacing(0);
    column->addWidget(title);
    column->addWidget(strip);
    column->addSpacing(theme.spacing().xxs);
    column->addWidget(empty_, 1);
    column->addWidget(list_, 1);

    subscription_ = controller_->states().listen([this](const ClientOperatorTasksState &) { render(); });
    render();
    controller_->start().ignore();
}

ClientOperatorTasksPage::~ClientOperatorTasksPage() {
    subscription_.cancel().ignore();
    for (auto &subscription : countSubscriptions_) subscription.cancel().ignore();
    controller_->dispose();
}

void ClientOperatorTasksPage::render() {
    const ClientOperatorTasksState &state = controller_->state();
    // Read anew: the page may have been built before it was placed in its theme's scope.
    const VexoThemeData &theme = VexoTheme::of(this);
    renderedTheme_ = &theme;
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    styleLabel(title_, type.title.withColor(colors.textPrimary));
    styleLabel(empty_, type.body.withColor(colors.textSecondary));
    progress_->setVisible(state.loading);
    const bool listed = !state.rows.isEmpty() || state.loading;
    empty_->setVisible(!listed);
    list_->setVisible(listed);

    for (auto &subscription : countSubscriptions_) subscription.cancel().ignore();
    countSubscriptions_.clear();
    const int scrolled = list_->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(sectionGap);
    for (const ClientOperatorTaskRow &row : state.rows) {
        const QString id = row.canonicalQueueId();
        auto *section = new QWidget(content);
        section->setObjectName(QStringLiteral("client-operator-task-") + id);
        auto *lines = new QVBoxLayout(section);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);

        auto *header = new TintedHeader(colors.surfaceSunken, section);
        auto *head = new QHBoxLayout(header);
        head->setContentsMargins(theme.spacing().md, 0, theme.spacing().md, 0);
        head->setSpacing(theme.spacing().xs);
        auto *name = textLabel(row.title, type.bodyStrong.withColor(colors.textPrimary), header);
        name->setWordWrap(true);
        head->addWidget(name, 1);
        if (row.assignment.planCompleted()) {
            auto *plan =
                textLabel(QStringLiteral("План выполнен"), type.caption.withColor(colors.success), header);
            plan->setObjectName(QStringLiteral("client-operator-task-plan-") + id);
            plan->setWordWrap(true);
            head->addWidget(plan);
        }
        const int count = row.waitingCount ? row.waitingCount->value() : 0;
        auto *waiting =
            textLabel(QString::number(count), type.caption.withColor(colors.textSecondary), header);
        waiting->setObjectName(QStringLiteral("client-operator-task-wait-count-") + id);
        waiting->setToolTip(waitingTooltip(count));
        head->addWidget(waiting);
        if (row.waitingCount) {
            QPointer<QLabel> label(waiting);
            countSubscriptions_.push_back(row.waitingCount->changes().listen([label](const int &value) {
                if (!label) return;
                label->setText(QString::number(value));
                label->setToolTip(waitingTooltip(value));
            }));
        }
        if (state.isPending(row)) {
            head->addWidget(new VexoProgressRing(
                {.size = ringSize, .key = QStringLiteral("client-operator-task-pending-") + id}, header));
        } else {
            const ClientOperatorTaskRow copy = row;
            auto *toggle = new VexoToggleSwitch(
                {.checked = row.assignment.active(),
                 .enabled = row.assignment.managed(),
                 .onChanged =
                     [this, copy](bool active) { controller_->toggleQueueActivity(copy, active).ignore(); },
                 .accessibleName = row.title,
                 .key = QStringLiteral("client-operator-task-switch-") + id},
                header);
            head->addWidget(toggle);
        }
        lines->addWidget(header);

        const auto addCampaigns = [&](const QStringList &titles, const QString &arrow) {
            for (const QString &campaign : titles) {
                auto *line = new QWidget(section);
                line->setFixedHeight(campaignLineHeight);
                auto *layout = new QHBoxLayout(line);
                layout->setContentsMargins(theme.spacing().md, 0, theme.spacing().md, 0);
                layout->setSpacing(theme.spacing().xxs);
                layout->addWidget(textLabel(arrow, type.body.withColor(colors.textSecondary), line));
                auto *label = textLabel(campaign, type.caption.withColor(colors.textPrimary), line);
                label->setWordWrap(true);
                layout->addWidget(label, 1);
                lines->addWidget(line);
            }
        };
        addCampaigns(row.inboundCampaignTitles, QStringLiteral("↓"));
        addCampaigns(row.outboundCampaignTitles, QStringLiteral("↑"));
        sections->addWidget(section);
    }
    sections->addStretch(1);
    // Later: the switch that asked for this change may still be inside its click.
    if (QWidget *old = list_->takeWidget()) old->deleteLater();
    list_->setWidget(content);
    list_->verticalScrollBar()->setValue(scrolled);
}

bool ClientOperatorTasksPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) render();
    return QWidget::event(event);
}

void ClientOperatorTasksPage::showEvent(QShowEvent *event) {
    // A scope around an ancestor set after the page was built tells the page nothing.
    if (&VexoTheme::of(this) != renderedTheme_) render();
    QWidget::showEvent(event);
}

}  // namespace vexo
