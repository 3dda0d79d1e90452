#pragma once

#include <QString>

namespace quorlin {

// `text` without the Markdown that language models put into plain answers: paired
// emphasis and code marks (`**x**`, `__x__`, `*x*`, `_x_`, `***x***`, `` `x` ``) and heading
// or bullet markers at the start of a line. Every other character is kept, so a lone
// `*`, `2*3` or snake_case stays as it is. Marks pair only within one line.
QString withoutMarkdown(const QString& text);

} // namespace quorlin
