/*
 * Cuts an XML text into one string for each flame element it holds.
 */
#include "ifs/flame_sequence.h"
#include <pugixml.hpp>
#include <sstream>

std::vector<std::string> splitFlames(const std::string& xml) {
    std::vector<std::string> flames;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return flames;
    for (pugi::xpath_node n : doc.select_nodes("//flame")) {
        std::ostringstream text;
        // Printing writes the node out anew, so spacing can differ from the source.
        n.node().print(text, "  ");
        flames.push_back(text.str());
    }
    return flames;
}
