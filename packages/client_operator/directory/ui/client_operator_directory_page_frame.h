#pragma once

// The frame of a directory page: a header with the title in the page-title style on a 36 px line,
// and the body filling the rest. A search sits to the right of the title while the header is at
// least 560 px wide, and under it, as wide as the header, below that.
//
//     auto *frame = new ClientOperatorDirectoryPageFrame({.title = "Контакты", .body = list,
//                                                         .search = search});

#include <QWidget>

#include "client_operator/directory/ui/client_operator_directory_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class ClientOperatorDirectorySearch;

class ClientOperatorDirectoryPageFrame : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title = {};
        QWidget *body = nullptr;                          // the frame takes it as a child
        ClientOperatorDirectorySearch *search = nullptr;  // likewise; none: no search
    };

    explicit ClientOperatorDirectoryPageFrame(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    // The previous body is deleted.
    void setBody(QWidget *body);

    QWidget *header() const { return header_; }
    QLabel *titleLabel() const { return title_; }
    bool searchBesideTitle() const { return beside_; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    void place();

    Props props_;
    ClientOperatorDirectoryFrameStyle style_;
    VexoThemeCache theme_{this};
    QWidget *header_ = nullptr;
    QLabel *title_ = nullptr;
    bool beside_ = true;
};

}  // namespace vexo
