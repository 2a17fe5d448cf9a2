/*
 * Walks the text from one '<' to the next and reduces each tag to its name and attribute names.
 * Quoted values are jumped over, so a '>' inside one does not end the tag: <a href="x>y"
 * title="t"> gives "<a href title".
 */
#include "support/html_tags.h"

std::vector<std::string> tags_of(std::string_view html) {
  std::vector<std::string> tags;
  std::size_t at = html.find('<');
  while (at != std::string_view::npos) {
    std::size_t end = std::min(html.find_first_of(" >", at + 1), html.size());
    std::string tag(html.substr(at, end - at));
    while (end < html.size() && html[end] != '>') {
      const std::size_t name = std::min(html.find_first_not_of(' ', end), html.size());
      const std::size_t name_end = std::min(html.find_first_of("=> ", name), html.size());
      tag += ' ';
      tag += html.substr(name, name_end - name);
      end = name_end;
      if (end < html.size() && html[end] == '=') {
        // Every value the report writes is quoted.
        const std::size_t opening = html.find('"', end);
        const std::size_t closing = opening == std::string_view::npos ? opening : html.find('"', opening + 1);
        // Without a closing quote the rest of the text counts as the value, which ends both loops.
        end = closing == std::string_view::npos ? html.size() : closing + 1;
      }
    }
    tags.push_back(std::move(tag));
    at = html.find('<', end);
  }
  return tags;
}
