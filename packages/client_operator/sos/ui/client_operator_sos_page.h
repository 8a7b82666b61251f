#pragma once

// The "SOS сообщения" section: the SOS chat, newest first, as cards that name the sender, the
// campaign and the queue through the call-centre directory. An unread card is highlighted and a
// click on it marks it read; each card can be deleted, and the header deletes them all. The page
// follows the controller's changes and the directory's snapshots; given another directory it
// follows that one instead. The controller and the directory must outlive the page.
//
//     auto *page = new ClientOperatorSosPage(sosController, directoryRepository);
//     page->setDirectory(otherSessionDirectory);

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "client_operator/sos/client_operator_sos_controller.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vexo {

class VexoIconButton;

// Directory names by lower-cased id.
struct SosDirectoryLookup {
    QHash<QString, QString> users;
    QHash<QString, QString> queues;
    QHash<QString, QString> campaigns;  // inbound and outbound together

    static SosDirectoryLookup of(const DirectorySnapshot &snapshot);
};

// The operator id, else the sender id, trimmed: the directory's name for it, else the id itself;
// "Неизвестный оператор" when there is neither.
QString sosSenderLabel(const OperatorSosMessage &message, const SosDirectoryLookup &lookup);
// The title of a queue or campaign id, else the id; none for a blank or missing id.
std::optional<QString> sosDirectoryTitle(const std::optional<QString> &id,
                                         const QHash<QString, QString> &titles);
// "dd.MM.yyyy HH:mm:ss" in local time.
QString sosSentAtText(const DateTime &sentAt);

// One message: the SOS sign, the sender, the selectable text, the campaign, queue and phone lines
// that apply, the time, and the delete button at the right.
class ClientOperatorSosMessageCard : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString senderLabel;
        QString text;
        QStringList details;  // "Кампания: …", "Очередь: …", "Телефон: …" as they apply
        QString sentAt;
        bool unread = false;
        std::function<void()> onMarkRead = {};
        std::function<void()> onDelete = {};
        QString key = {};
    };

    explicit ClientOperatorSosMessageCard(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    // The background the card paints now.
    QColor background() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    void markRead();

    Props props_;
    QLabel *sender_;
    QLabel *text_;
    QList<QLabel *> details_;
    QLabel *sentAt_;
    VexoThemeCache theme_{this};
};

class ClientOperatorSosPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString listKey = QStringLiteral("client-operator-sos-list");
    static inline const QString clearAllKey = QStringLiteral("client-operator-sos-clear-all");
    static inline const QString emptyKey = QStringLiteral("client-operator-sos-empty");
    static inline const QString cardKeyPrefix = QStringLiteral("client-operator-sos-card-");

    ClientOperatorSosPage(ClientOperatorSosController &controller, DirectoryRepository &directory,
                          QWidget *parent = nullptr);
    ~ClientOperatorSosPage() override;

    // Follows that directory's snapshots from now on; the same one changes nothing.
    void setDirectory(DirectoryRepository &directory);

protected:
    bool event(QEvent *event) override;

private:
    void subscribeDirectory();
    void rebuild();
    void restyle();

    ClientOperatorSosController &controller_;
    DirectoryRepository *directory_;
    QLabel *title_;
    VexoIconButton *clearAll_;
    QScrollArea *list_;
    QWidget *cards_;
    QVBoxLayout *cardsLayout_;
    QLabel *empty_;
    std::vector<ClientOperatorSosMessageCard::Props> shown_;
    async::StreamSubscription directorySubscription_;
    async::Lifetime lifetime_;
    VexoThemeCache theme_{this};
    async::Alive alive_;
};

}  // namespace vexo
