#include "runner/host/host_arguments.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace vexo {

std::vector<std::string> hostArguments(int argc, char **argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView bytes(argv[i]);
        // Decoded only to be checked, each argument whole (a sequence cut at its end is an error): a
        // leading byte-order mark is text like any other.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        [[maybe_unused]] const QString text = decoder.decode(bytes);
        arguments.push_back(decoder.hasError() ? std::string() : std::string(bytes.data(), bytes.size()));
    }
    return arguments;
}

}  // namespace vexo
