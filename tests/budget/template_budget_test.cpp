// The template engine against a hostile page: a tag runs from the latest "<%" before a "%>", and a
// page with a great many "<%" before its one "%>" once made every "<%" search the page again for
// that "%>" (99 s for 400 KB, the engine's lock held throughout).
#include <string>

#include "budget.h"
#include "web/html_templete.h"

namespace {

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(TemplateBudget, ManyOpeningsBeforeOneClosing) {
  struct Case {
    const char* shape;
    std::string page;
    std::string rendered;  // with no values: each closed tag cut out
  } cases[] = {
      {"200,000 <% then %>", Repeated("<%", 200000) + "%>", Repeated("<%", 199999)},
      {"<%x repeated, then %> and text", Repeated("<%x", 130000) + "%>tail",
       Repeated("<%x", 129999) + "tail"},
      {"two runs, each closed", Repeated("<%", 100000) + "%>" + Repeated("<%", 100000) + "%>",
       Repeated("<%", 99999) + Repeated("<%", 99999)},
      {"no %> at all", Repeated("<%", 200000), Repeated("<%", 200000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_WITHIN_BUDGET(budget::Measure([&] {
                           vedra::web::THtmlTemplete engine;
                           engine.SetTemplate(c.page);
                           return engine.Render() == c.rendered;
                         }),
                         2.0, 64);
  }
}

}  // namespace
