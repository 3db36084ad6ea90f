// Putting an entry's host name into a user command's template: the template
// is read as the shell will read it, so that at each "%s" the name can be
// quoted for the place where it stands.
#include "platform/session/user_template.h"

#include <vector>

namespace {

// What the shell is reading at a point of the command.
enum class Context { Plain, SingleQuoted, DoubleQuoted, Substitution, Backquoted, EscapeQuoted, Comment };

struct Level {
    Context context;
    unsigned parentheses;  // "(" opened inside a "$(...)" and not yet closed
};

// Characters that end a shell word outside quotes.
bool endsWord(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' ||
           c == '>' || c == '(' || c == ')';
}

// Backslash, "$", backquote and double quote keep their meaning inside double
// quotes; a backslash there quotes only these and the line end.
bool specialInDoubleQuotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n'; }

std::string insideSingleQuotes(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
}

std::string insideDoubleQuotes(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\n' && specialInDoubleQuotes(c)) out += '\\';
        out += c;
    }
    return out;
}

// A comment ends at the line end: a name's own line end must not end it.
std::string insideComment(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

struct Expansion {
    const std::string& hostName;
    std::string out;
    std::vector<Level> levels{{Context::Plain, 0}};
    bool escaped = false;      // a backslash quotes the next character
    bool wordEmpty = true;     // the shell word being read has no character yet
    bool afterDollar = false;  // the last character is a "$" that the shell would expand
    // Past an arithmetic expansion, a here-document or a "case" inside "$(...)",
    // this reader can no longer tell how the shell reads what follows (an
    // arithmetic expansion evaluates what it holds, a here-document's body is
    // read as if in double quotes, a case pattern's ")" closes nothing).
    bool unsure = false;
};

// Inside backquotes the quoting a name needs depends on how deep it stands;
// inside $'...' on whether the shell reads its escapes. A name is put into neither.
bool whereNoNameGoes(const Expansion& e) {
    if (e.unsure) return true;
    for (const Level& level : e.levels)
        if (level.context == Context::Backquoted || level.context == Context::EscapeQuoted) return true;
    return false;
}

void insertName(Expansion& e) {
    // A backslash before the name would quote its first character only,
    // which the quotes keep as it is anyway.
    if (e.escaped) {
        e.out.pop_back();
        e.escaped = false;
    }
    // A "$" before the name would make it the name of a variable: it stays a "$".
    if (e.afterDollar) {
        e.out.insert(e.out.size() - 1, 1, '\\');
        e.afterDollar = false;
    }
    const std::string& host = e.hostName;
    std::string name = e.wordEmpty && host[0] == '-' ? "./" + host : host;
    switch (e.levels.back().context) {
        case Context::Plain:
        case Context::Substitution: e.out += "'" + insideSingleQuotes(name) + "'"; break;
        case Context::SingleQuoted: e.out += insideSingleQuotes(name); break;
        case Context::DoubleQuoted: e.out += insideDoubleQuotes(name); break;
        // Quoted too, should the shell not take it for a comment after all.
        case Context::Comment: e.out += "'" + insideSingleQuotes(insideComment(name)) + "'"; break;
        case Context::Backquoted:
        case Context::EscapeQuoted: break;  // refused before
    }
    e.wordEmpty = false;
}

void push(Expansion& e, Context context) { e.levels.push_back(Level{context, 0}); }

// Whether the characters before the one just read begin a word: the
// template's start or a character that ends a word. Quotes begun right
// before ("" or '') begin a word too, so a "#" after them is no comment.
bool atWordStart(const Expansion& e) {
    size_t before = e.out.size() - 1;  // the character just read is out's last
    return before == 0 || endsWord(e.out[before - 1]);
}

// Whether the word just ended by the character read last is "case".
bool endedWordIsCase(const Expansion& e) {
    const std::string& out = e.out;
    size_t end = out.size() - 1;
    return end >= 4 && out.compare(end - 4, 4, "case") == 0 && (end == 4 || endsWord(out[end - 5]));
}

bool insideSubstitution(const Expansion& e) {
    for (const Level& level : e.levels)
        if (level.context == Context::Substitution) return true;
    return false;
}

void pop(Expansion& e) {
    if (e.levels.size() > 1) e.levels.pop_back();
}

// Reads one character of the template as the shell reads it, with the one
// after it (0 at the end); true when it took that one along (the "(" of "$(").
bool readCharacter(Expansion& e, char c, char next) {
    e.out += c;
    bool dollar = false;
    bool tookNext = false;
    Level& top = e.levels.back();
    auto openSubstitution = [&] {
        e.out += next;
        tookNext = true;
        push(e, Context::Substitution);
        e.wordEmpty = true;
    };
    if (e.escaped) {
        e.escaped = false;
        e.wordEmpty = false;
    } else if (top.context == Context::Comment) {
        if (c == '\n') {
            pop(e);
            e.wordEmpty = true;
        }
    } else if (top.context == Context::SingleQuoted) {
        if (c == '\'')
            pop(e);
        else
            e.wordEmpty = false;
    } else if (top.context == Context::Backquoted || top.context == Context::EscapeQuoted) {
        char closing = top.context == Context::Backquoted ? '`' : '\'';
        if (c == '\\') {
            e.escaped = true;
        } else if (c == closing) {
            pop(e);
            e.wordEmpty = false;
        }
    } else if (top.context == Context::DoubleQuoted) {
        if (c == '"') {
            pop(e);
        } else if (c == '\\' && specialInDoubleQuotes(next)) {
            e.escaped = true;
        } else if (c == '`') {
            push(e, Context::Backquoted);
        } else if (c == '$' && next == '(') {
            openSubstitution();
        } else {
            e.wordEmpty = false;
            dollar = c == '$';
        }
    } else {  // outside quotes, at the top or inside "$(...)"
        bool substitution = top.context == Context::Substitution;
        if (c == '\\') {
            e.escaped = true;
        } else if (c == '\'') {
            push(e, Context::SingleQuoted);
        } else if (c == '"') {
            push(e, Context::DoubleQuoted);
        } else if (c == '`') {
            push(e, Context::Backquoted);
        } else if (c == '$' && next == '(') {
            openSubstitution();
        } else if (c == '$' && next == '\'') {
            e.out += next;
            tookNext = true;
            push(e, Context::EscapeQuoted);
            e.wordEmpty = false;
        } else if (c == '#' && e.wordEmpty && atWordStart(e)) {
            push(e, Context::Comment);
        } else if (substitution && c == '(' && e.out.size() >= 3 &&
                   e.out.compare(e.out.size() - 3, 2, "$(") == 0) {
            e.unsure = true;  // "$((": an arithmetic expansion
        } else if (c == '<' && next == '<') {
            e.unsure = true;  // a here-document
        } else if (substitution && c == ')' && top.parentheses == 0) {
            if (endedWordIsCase(e)) e.unsure = true;
            pop(e);
            e.wordEmpty = false;
        } else if (endsWord(c)) {
            if (insideSubstitution(e) && endedWordIsCase(e)) e.unsure = true;
            if (substitution && c == '(') ++top.parentheses;
            if (substitution && c == ')') --top.parentheses;
            e.wordEmpty = true;
        } else {
            e.wordEmpty = false;
            dollar = c == '$';
        }
    }
    e.afterDollar = dollar;
    return tookNext;
}

}  // namespace

USHORT expandUserTemplate(const std::string& templateText, const std::string& hostName,
                          std::string& command) {
    Expansion e{hostName, std::string()};
    const std::string& text = templateText;
    auto characterAt = [&](size_t at) { return at < text.size() ? text[at] : '\0'; };
    for (size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        char next = characterAt(at + 1);
        if (c == '%' && next == 's') {
            ++at;
            if (whereNoNameGoes(e)) {
                command.clear();
                return ERROR_INVALID_PARAMETER;
            }
            if (!hostName.empty()) insertName(e);
            continue;
        }
        // "%%" is one "%", read by the shell like any other character.
        if (c == '%' && next == '%') next = characterAt(++at + 1);
        if (readCharacter(e, c, next)) ++at;
    }
    command = e.out;
    return NO_ERROR;
}
