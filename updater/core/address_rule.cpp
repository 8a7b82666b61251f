#include "updater/core/address_rule.h"

#include "updater/core/updater_error.h"

namespace vexo::updater {
namespace {

[[noreturn]] void invalidUri() {
    throw UpdaterError(u"Invalid URI.");
}

bool isAlpha(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(char16_t c) {
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isUnreserved(char16_t c) {
    return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}
bool isSubDelimiter(char16_t c) {
    return std::u16string_view(u"!$&'()*+,;=").find(c) != std::u16string_view::npos;
}
bool isGeneralDelimiter(char16_t c) {
    return std::u16string_view(u":/?#[]@").find(c) != std::u16string_view::npos;
}

// Every character of the text is one the syntax knows, and every "%" starts an escape of two hex digits.
void checkCharacters(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'%') {
            if (i + 2 >= text.size()) invalidUri();
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) invalidUri();
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) && !isGeneralDelimiter(c)) {
            invalidUri();
        }
    }
}

// The characters of a path segment (pchar), "%" escapes already checked.
bool isPathCharacter(char16_t c) {
    return isUnreserved(c) || isSubDelimiter(c) || c == u'%' || c == u':' || c == u'@';
}

void checkAllOf(std::u16string_view part, bool (*allowed)(char16_t)) {
    for (const char16_t c : part) {
        if (!allowed(c)) invalidUri();
    }
}

bool isQueryCharacter(char16_t c) {
    return isPathCharacter(c) || c == u'/' || c == u'?';
}
bool isPathOrSlash(char16_t c) {
    return isPathCharacter(c) || c == u'/';
}
bool isUserInfoCharacter(char16_t c) {
    return isUnreserved(c) || isSubDelimiter(c) || c == u'%' || c == u':';
}
bool isRegNameCharacter(char16_t c) {
    return isUnreserved(c) || isSubDelimiter(c) || c == u'%';
}

bool isIpv4Address(std::u16string_view text) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        int value = 0;
        while (i < text.size() && isDigit(text[i]) && i - start < 3) value = value * 10 + (text[i++] - u'0');
        const std::size_t length = i - start;
        if (length == 0 || value > 255 || (length > 1 && text[start] == u'0')) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        if (text[i] != u'.' || parts == 4) return false;
        ++i;
    }
}

// RFC 3986's IPv6address: eight groups of one to four hex digits, or fewer around one "::", the last
// two groups possibly written as an IPv4 address.
bool isIpv6Address(std::u16string_view text) {
    int groups = 0;
    bool compressed = false;
    std::size_t i = 0;
    if (text.substr(0, 2) == u"::") {
        compressed = true;
        i = 2;
        if (i == text.size()) return true;
    } else if (!text.empty() && text[0] == u':') {
        return false;
    }
    while (i < text.size()) {
        std::size_t start = i;
        while (i < text.size() && isHexDigit(text[i]) && i - start < 5) ++i;
        const std::size_t length = i - start;
        if (i < text.size() && text[i] == u'.') {
            // An IPv4 tail takes the place of the last two groups.
            if (!isIpv4Address(text.substr(start))) return false;
            groups += 2;
            i = text.size();
            break;
        }
        if (length == 0 || length > 4) return false;
        ++groups;
        if (i == text.size()) break;
        if (text[i] != u':') return false;
        ++i;
        if (i < text.size() && text[i] == u':') {
            if (compressed) return false;
            compressed = true;
            ++i;
            if (i == text.size()) break;
        } else if (i == text.size()) {
            return false;  // a trailing single ":"
        }
    }
    return compressed ? groups <= 7 : groups == 8;
}

bool isIpFuture(std::u16string_view text) {
    if (text.size() < 4 || (text[0] != u'v' && text[0] != u'V')) return false;
    std::size_t i = 1;
    while (i < text.size() && isHexDigit(text[i])) ++i;
    if (i == 1 || i >= text.size() || text[i] != u'.' || i + 1 == text.size()) return false;
    for (++i; i < text.size(); ++i) {
        if (!isUnreserved(text[i]) && !isSubDelimiter(text[i]) && text[i] != u':') return false;
    }
    return true;
}

void parseAuthority(std::u16string_view authority, UriComponents &uri) {
    const auto at = authority.find(u'@');
    if (at != std::u16string_view::npos) {
        uri.userInfo = std::u16string(authority.substr(0, at));
        checkAllOf(*uri.userInfo, isUserInfoCharacter);
        authority.remove_prefix(at + 1);
    }
    std::u16string_view rest;
    if (!authority.empty() && authority[0] == u'[') {
        const auto close = authority.find(u']');
        if (close == std::u16string_view::npos) invalidUri();
        const auto literal = authority.substr(1, close - 1);
        if (!isIpv6Address(literal) && !isIpFuture(literal)) invalidUri();
        uri.host = std::u16string(authority.substr(0, close + 1));
        rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != u':') invalidUri();
    } else {
        const auto colon = authority.find(u':');
        uri.host = std::u16string(authority.substr(0, colon));
        checkAllOf(uri.host, isRegNameCharacter);
        if (colon != std::u16string_view::npos) rest = authority.substr(colon);
    }
    if (!rest.empty()) {
        const auto digits = rest.substr(1);
        checkAllOf(digits, isDigit);
        // A port past 65535 names no port at all.
        std::size_t significant = digits.find_first_not_of(u'0');
        if (significant != std::u16string_view::npos) {
            const auto number = digits.substr(significant);
            if (number.size() > 5 || (number.size() == 5 && number > u"65535")) invalidUri();
        }
        uri.port = std::u16string(digits);
    }
}

}  // namespace

UriComponents parseUri(std::u16string_view text) {
    checkCharacters(text);
    UriComponents uri;
    const auto colon = text.find(u':');
    if (colon == std::u16string_view::npos || colon == 0 || !isAlpha(text[0])) invalidUri();
    for (std::size_t i = 0; i < colon; ++i) {
        const char16_t c = text[i];
        if (!isAlpha(c) && !isDigit(c) && c != u'+' && c != u'-' && c != u'.') invalidUri();
        uri.scheme += isAlpha(c) && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    auto rest = text.substr(colon + 1);
    if (const auto hash = rest.find(u'#'); hash != std::u16string_view::npos) {
        uri.fragment = std::u16string(rest.substr(hash + 1));
        checkAllOf(*uri.fragment, isQueryCharacter);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find(u'?'); question != std::u16string_view::npos) {
        uri.query = std::u16string(rest.substr(question + 1));
        checkAllOf(*uri.query, isQueryCharacter);
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == u"//") {
        uri.hasAuthority = true;
        rest.remove_prefix(2);
        const auto slash = rest.find(u'/');
        parseAuthority(rest.substr(0, slash), uri);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
    }
    checkAllOf(rest, isPathOrSlash);
    uri.path = std::u16string(rest);
    return uri;
}

void checkCredentialFreeHttpsUrl(std::u16string_view address) {
    const auto uri = parseUri(address);
    if (uri.scheme != u"https" || uri.host.empty() || uri.userInfo || uri.fragment) {
        throw UpdaterError(u"Expected a credential-free HTTPS URL.");
    }
}

}  // namespace vexo::updater
