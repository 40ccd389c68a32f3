#pragma once
// Chore-set and chore-set-group files for tests: an element tree with
// attributes in the order given, written as XML, with helpers for every
// element of the format and for the faults a reader must survive (a
// document cut at any element, very long attributes, deep nesting).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ChoreSetWrite {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Element {
    std::string name;
    Attributes attributes;
    std::vector<Element> children;

    Element& Add(Element child)
    {
        children.push_back(std::move(child));
        return *this;
    }
};

Element Make(std::string name, Attributes attributes = {}, std::vector<Element> children = {});

// The document: an XML declaration, then the element.
std::string Write(Element const& root);

// Offsets at which each element's start tag and each end tag begins, in
// document order; a document cut at any of them is not well formed.
std::vector<size_t> TagOffsets(std::string const& text);

// The elements of the chore-set format.
Element ChoreSet(std::vector<Element> children);
Element Chore(std::string name, std::vector<Element> children);
Element Block(std::string name, Attributes attributes, std::vector<Element> children);   // empty name: none
Element AnimData(std::string anim, Attributes attributes = {});
Element Event(Attributes attributes, std::vector<Element> children = {});
Element EventAnim(std::string anim, std::string frame);
Element Constraint(Attributes attributes, std::vector<Element> children);
Element Group(std::string name, std::vector<std::string> elements);
Element Selecter(Attributes attributes, std::vector<Element> children = {});
Element GridDimension(Attributes attributes);
Element GridCell(Attributes attributes);
Element RandomBlock(Attributes attributes);
Element Connection(Attributes attributes, std::vector<Element> children = {});
Element Initializer(Attributes attributes);
Element ParamMap(Attributes attributes);
Element ParamComputer(Attributes attributes);
Element ParamSetter(Attributes attributes);
Element Modifier(Attributes attributes);
Element AutoLayer(Attributes attributes);
Element AutoTransition(Attributes attributes);

// A chore-set-group file: each entry's attributes (Path, Autoload, LoadCondition).
Element ChoreSetGroup(std::vector<Attributes> entries);

// A file that uses every element and attribute of the format: chores
// "Locomotion" (blocks "walk" and "run", group "move", selecters, events, a
// plant constraint, parameter map and computers, modifier, auto layer and
// transition) and "Idle" (block "stand"), and a connection from "move" to
// "stand" with an initializer. The clip names are the given ones.
Element FullChoreSet(std::string const& clip1s, std::string const& clip2s);

// "a b c ..." of count numbers.
std::string NumberList(size_t count, float value);

} // namespace ChoreSetWrite
