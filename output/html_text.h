// Text from the sites (and the search's name) as the HTML page may hold it:
// the page renders an ad's formatting, but nothing a site sends can run a
// script, load a frame or send the page elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace vemtrix {

// An ad's text as page content. Kept as written: character references,
// closed comments such as "<!--RSS-->" (when nothing in them can end them
// early), and the tags br, p, b, strong, i, em, u, ul, ol, li, hr, div, span
// and h1 to h6 (start and end tags; one with attributes is written as its
// bare name). An "a" with
// an http or https href and an "img" with an http or https src are written
// anew as <a href="ADDRESS"> and <img src="ADDRESS">, the address read with
// its character references decoded and written with &, ", < and > as
// references; their other attributes go. Every other "<" becomes "&lt;".
std::string AdTextAsHtml(std::string_view text);

// Plain text as page content: "<" and ">" as references ("&" stays, so the
// references the sites send read as they did).
std::string TextAsHtml(std::string_view text);

// Plain text inside a tag (an attribute's value, quoted or not): as
// TextAsHtml, and quotes, blanks, "=" and "`" as references too, so it can
// neither end the value nor add an attribute.
std::string TextAsAttribute(std::string_view text);

// An ad's link: only a web address (http or https, see IsWebLink), with
// "<", ">", '"' and "'" as references; empty for anything else.
std::string LinkAsHtml(std::string_view link);

}  // namespace vemtrix
