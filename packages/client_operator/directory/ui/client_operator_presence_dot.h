#pragma once

// The presence of one directory entry as a 12 px dot with its label as tooltip. It follows the
// entry's presence holder while it is given one; a blocked entry, or a placeholder, reads offline
// whatever the holder says, labelled "Недоступен".
//
//     auto *dot = new ClientOperatorPresenceDot({.presence = presence.notifierFor(*entry),
//                                                .groupNumber = false, .blocked = entry->blocked});

#include <QString>
#include <QWidget>
#include <memory>

#include "client_operator/directory/client_operator_presence_controller.h"
#include "client_operator/directory/ui/client_operator_directory_style.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/monitoring/vexo_presence_value.h"
#include "vexo_ui/foundation/vexo_color_scheme.h"

namespace vexo {

class VexoStatusDot;

struct ClientOperatorPresenceLook {
    QColor color;
    QString label;
};

// What a value shows for a user or a group number, in the status colours of `colors`.
ClientOperatorPresenceLook clientOperatorPresenceLook(VexoPresenceValue value, bool groupNumber, bool blocked,
                                                      const VexoColorScheme &colors);

class ClientOperatorPresenceDot : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::shared_ptr<ClientOperatorPresenceNotifier> presence = {};
        bool groupNumber = false;
        bool blocked = false;
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit ClientOperatorPresenceDot(Props props, QWidget *parent = nullptr);
    ~ClientOperatorPresenceDot() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    const ClientOperatorPresenceLook &look() const { return look_; }
    QSize sizeHint() const override;

private:
    void show(VexoPresenceValue value);

    Props props_;
    ClientOperatorDirectoryRowStyle style_;
    ClientOperatorPresenceLook look_;
    VexoStatusDot *dot_ = nullptr;
    async::StreamSubscription subscription_;
};

}  // namespace vexo
