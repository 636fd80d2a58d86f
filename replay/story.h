// A pixel's story as data: a small tree of named values in the order they
// were added (objects keep their order, so the printed story reads in the
// order it was told).  One tree gives both forms: JSON for tools and the
// viewer, and indented "name: value" text for a person.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <list>

struct story {
    enum kind_t { null_value, boolean, number, text, list, object } kind = null_value;
    bool flag = false;
    int64_t integer = 0;
    std::string string;
    // Object: name and value; list: "" and value.  A list, so that a member
    // added stays where it is while more are added.
    std::list<std::pair<std::string, story>> members;

    static story of(bool v) { story s; s.kind = boolean; s.flag = v; return s; }
    static story of(int64_t v) { story s; s.kind = number; s.integer = v; return s; }
    static story of(int32_t v) { return of(static_cast<int64_t>(v)); }
    static story of(uint32_t v) { return of(static_cast<int64_t>(v)); }
    static story of(const std::string& v) { story s; s.kind = text; s.string = v; return s; }
    static story of(const char* v) { return of(std::string(v)); }
    static story of(story v) { return v; }
    static story new_object() { story s; s.kind = object; return s; }
    static story new_list() { story s; s.kind = list; return s; }

    // Adds a member to an object (or an item to a list, name ignored) and
    // gives it back for nesting.
    story& add(const std::string& name, story value);
    template <typename T>
    story& set(const std::string& name, T value) { return add(name, of(value)); }
    story& push(story value) { return add("", std::move(value)); }
    // The member called `name`, or null.
    const story* find(const std::string& name) const;
};

// "0x" and `digits` upper-case hex digits: how registers and offsets are shown.
std::string hex(uint32_t value, int32_t digits);

// One line of JSON.
std::string story_json(const story& s);
// Indented text, one value a line; lists of objects as "- " items.
std::string story_text(const story& s);
