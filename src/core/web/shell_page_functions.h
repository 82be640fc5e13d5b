#pragma once
// The template functions the program itself offers to the pages in `face`: a page writes
// "<%func:version%>" for the program's version (the configured appver, as the About box shows
// it) and "<%func:isdn%>" for the signed-in number (empty before login). Both are read when the
// page is built, so a page always shows the current values.
#include <functional>
#include <string>

namespace vedra::web {

class PageService;

// Adds "version" (what `version` answers, GBK) and "isdn" (the global variable "isdn") to the
// function table of `pages`.
void RegisterShellPageFunctions(PageService& pages, std::function<std::string()> version);

}  // namespace vedra::web
