/*
 * Parses the document with tree-sitter's C grammar and lists the name of each function definition
 * the walk reaches. The parser pulls its text through `read_rope`, chunk by chunk, so the rope is
 * never joined into one string. Nodes point into the tree, and the rope serves both the parse and
 * the copying of names, so both live until the walk ends.
 */
#include "vessmer-text/src/outline/c.hpp"

#include <tree_sitter/api.h>

#include <memory>
#include <string_view>

#include "platform/src/invariant.hpp"
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/rope.hpp"

extern "C" const TSLanguage* tree_sitter_c();

namespace vessmer_text::outline {
namespace {

const char* read_rope(void* payload, uint32_t byte_index, TSPoint, uint32_t* bytes_read) {
  const Rope& text = *static_cast<const Rope*>(payload);
  const RopeChunk chunk = text.chunk_at_byte(ByteOffset{byte_index});
  // At or past the end of the chunk this leaves zero bytes to read, which the parser takes as the
  // end of the input.
  const std::size_t skip = std::min<std::size_t>(byte_index - chunk.start.value, chunk.text.size());
  *bytes_read = static_cast<uint32_t>(chunk.text.size() - skip);
  return chunk.text.data() + skip;
}

// The identifier that names a definition: down the declarator fields, else the first named
// child, through pointer and parenthesised declarators.
TSNode function_name(TSNode definition) {
  TSNode node = ts_node_child_by_field_name(definition, "declarator", 10);
  while (!ts_node_is_null(node) && std::string_view(ts_node_type(node)) != "identifier") {
    TSNode next = ts_node_child_by_field_name(node, "declarator", 10);
    // A parenthesised declarator has no such field, so its first child is followed: `int
    // (*f(void))(int)` leads to `f`. A node without children ends the loop with a null node.
    if (ts_node_is_null(next) && ts_node_named_child_count(node) > 0) {
      next = ts_node_named_child(node, 0);
    }
    node = next;
  }
  return node;
}

}  // namespace

std::vector<OutlineItem> c_outline(const TextDocument& document) {
  const Rope text = document.rope();
  std::unique_ptr<TSParser, void (*)(TSParser*)> parser(ts_parser_new(), ts_parser_delete);
  ZQM_INVARIANT(ts_parser_set_language(parser.get(), tree_sitter_c()),
                "the built-in C grammar matches the tree-sitter library's ABI");
  // The cast only fits the `void*` payload; `read_rope` turns it back into a const rope.
  TSInput input{.payload = const_cast<Rope*>(&text),
                .read = read_rope,
                .encoding = TSInputEncodingUTF8,
                .decode = nullptr};
  std::unique_ptr<TSTree, void (*)(TSTree*)> tree(ts_parser_parse(parser.get(), nullptr, input),
                                                  ts_tree_delete);
  std::vector<OutlineItem> items;
  if (!tree) return items;

  // Iterative walk: definitions are not looked into, everything else is.
  std::vector<TSNode> stack{ts_tree_root_node(tree.get())};
  while (!stack.empty()) {
    const TSNode node = stack.back();
    stack.pop_back();
    if (std::string_view(ts_node_type(node)) == "function_definition") {
      const TSNode name = function_name(node);
      if (ts_node_is_null(name)) continue;
      const std::size_t start = ts_node_start_byte(name);
      const std::size_t end = ts_node_end_byte(name);
      items.push_back(OutlineItem{.label = text.copy_bytes(ByteOffset{start}, ByteOffset{end}),
                                  .line = ts_node_start_point(name).row + std::uint64_t{1},
                                  .depth = 0});
      continue;
    }
    const uint32_t count = ts_node_named_child_count(node);
    // Pushed last to first, so the first child is popped first and items come out in document
    // order.
    for (uint32_t i = count; i-- > 0;) stack.push_back(ts_node_named_child(node, i));
  }
  return items;
}

}  // namespace vessmer_text::outline
