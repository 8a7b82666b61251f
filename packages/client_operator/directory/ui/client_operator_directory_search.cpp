#include "client_operator/directory/ui/client_operator_directory_search.h"

#include <QHBoxLayout>

#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

ClientOperatorDirectorySearch::ClientOperatorDirectorySearch(Props props, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("client-operator-directory-search"));
    setFixedHeight(style_.searchHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    input_ = new VexoTextInput({}, this);
    auto *fill = new QHBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(input_);
    setProps(std::move(props));
}

void ClientOperatorDirectorySearch::setProps(Props props) {
    props_ = std::move(props);
    input_->setProps({.controller = props_.controller,
                      .placeholder = props_.hint,
                      .semanticLabel = props_.hint,
                      .prefixGlyph = VexoIcon::search,
                      .onChanged = props_.onChanged,
                      .height = style_.searchHeight,
                      .key = QStringLiteral("client-operator-directory-search-input")});
}

QSize ClientOperatorDirectorySearch::sizeHint() const {
    return {style_.searchMaxWidth, style_.searchHeight};
}

QSize ClientOperatorDirectorySearch::minimumSizeHint() const {
    return {0, style_.searchHeight};
}

}  // namespace vexo
