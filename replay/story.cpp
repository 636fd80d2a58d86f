/*
 * Builds a tree of values and renders it as JSON or as indented text. The tree grows through add,
 * which hands back the stored child so that it can be filled in place. Both renderers walk the
 * tree depth first, in the order of insertion, and append to one string passed down the recursion.
 */
#include "story.h"

#include <cstdio>

// A list's items get an empty name whatever the caller passes. Duplicate names are not checked:
// both entries are printed, while find gives the first.
story& story::add(const std::string& name, story value) {
    members.emplace_back(kind == list ? std::string() : name, std::move(value));
    return members.back().second;
}

const story* story::find(const std::string& name) const {
    for (const auto& m : members)
        if (m.first == name) return &m.second;
    return nullptr;
}

// The digits are a minimum and don't count the 0x: hex(0x2A, 4) gives 0x002A, and hex(0x1234, 2)
// keeps all four digits.
std::string hex(uint32_t value, int32_t digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", static_cast<int>(digits), value);
    return text;
}

namespace {

void quote(const std::string& s, std::string& out) {
    out += '"';
    for (const char c : s) {
        // Where char is signed, bytes from 0x80 up would be negative and be escaped as control
        // characters; as unsigned they pass through unchanged, which keeps UTF-8 whole.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04X", u);
            out += e;
        } else {
            out += c;
        }
    }
    out += '"';
}

void json(const story& s, std::string& out) {
    switch (s.kind) {
    case story::null_value: out += "null"; break;
    case story::boolean: out += s.flag ? "true" : "false"; break;
    case story::number: out += std::to_string(s.integer); break;
    case story::text: quote(s.string, out); break;
    case story::list:
    case story::object: {
        const bool object = s.kind == story::object;
        out += object ? '{' : '[';
        bool first = true;
        for (const auto& m : s.members) {
            if (!first) out += ',';
            first = false;
            if (object) {
                quote(m.first, out);
                out += ':';
            }
            json(m.second, out);
        }
        out += object ? '}' : ']';
        break;
    }
    }
}

bool is_leaf(const story& s) { return s.kind != story::list && s.kind != story::object; }

std::string leaf(const story& s) {
    switch (s.kind) {
    case story::boolean: return s.flag ? "yes" : "no";
    case story::number: return std::to_string(s.integer);
    case story::text: return s.string;
    default: return "-";
    }
}

void text(const story& s, int32_t depth, std::string& out);

// A list of leaves on one line; of objects, one "- " item each.
void text_list(const story& s, int32_t depth, std::string& out) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    for (const auto& m : s.members) {
        if (is_leaf(m.second)) {
            out += indent + "- " + leaf(m.second) + "\n";
        } else {
            // A container in a list has no name to print, so the dash stands alone and the content
            // follows one level deeper; an empty one leaves just the dash.
            out += indent + "-\n";
            text(m.second, depth + 1, out);
        }
    }
}

void text(const story& s, int32_t depth, std::string& out) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    if (s.kind == story::list) return text_list(s, depth, out);
    for (const auto& m : s.members) {
        if (is_leaf(m.second)) {
            out += indent + m.first + ": " + leaf(m.second) + "\n";
        } else if (m.second.members.empty()) {
            // Without this case an empty list or object would show as a bare name and colon.
            out += indent + m.first + ": none\n";
        } else {
            out += indent + m.first + ":\n";
            text(m.second, depth + 1, out);
        }
    }
}

} // namespace

std::string story_json(const story& s) {
    std::string out;
    json(s, out);
    return out;
}

std::string story_text(const story& s) {
    std::string out;
    text(s, 0, out);
    return out;
}
