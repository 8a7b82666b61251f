#include "vexo_client_services/operator/caught_error_type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/errors/errors.h"

namespace vexo {

namespace {

QString demangled(const std::type_info &type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    QString text = QString::fromLatin1(status == 0 && name ? name.get() : type.name());
    // "vexo::api::ConnectException" -> "ConnectException"
    const qsizetype scope = text.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? text.mid(scope + 2) : text;
}

}  // namespace

QString caughtErrorType(const std::exception_ptr &error) {
    if (!error) return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const Error &ours) {
        return demangled(typeid(ours));
    } catch (const std::exception &) {
        return QStringLiteral("std::exception");
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type ? demangled(*type) : QStringLiteral("unknown");
    }
}

}  // namespace vexo
