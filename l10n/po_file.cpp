/*
 * Moves a catalog to and from a PO file through libgettextpo. Writing builds the messages in
 * memory, header first, and then saves them; reading parses the whole file and then turns its
 * messages into entries. Both library calls run inside guards that point a thread-local at a
 * LibraryRun, where the callbacks collect errors and to which a fatal error jumps back.
 * write_po_file returns the first fault, while read_po_file returns a list of faults beside the
 * entries it could take.
 */
#include "l10n/po_file.h"

#include <gettext-po.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>

namespace {

// What a read or write reports through the library's error callbacks, which carry no context of their
// own: the one reading or writing on this thread points at its state while the library runs.
struct LibraryRun {
  std::vector<std::string> errors;
  // Valid only while the guard that called setjmp is still running, since a jump into a function
  // that has returned is undefined.
  std::jmp_buf fatal{};
};
thread_local LibraryRun* t_current_run = nullptr;

std::string place_of(const char* filename, size_t lineno) {
  std::string place = filename != nullptr ? filename : "";
  // The library passes the largest size_t when it has no line number; the place is then the file
  // name alone.
  if (lineno != static_cast<size_t>(-1) && lineno != 0) {
    place.append(":").append(std::to_string(lineno));
  }
  return place;
}

void report(int severity, const char* filename, size_t lineno, const char* text) {
  // There is no null check: the handler may be given only to library calls made inside
  // guarded_read or guarded_write, which set this pointer.
  LibraryRun& run = *t_current_run;
  // Warnings are dropped. An error that is not fatal is noted and the library carries on, so one
  // run can collect several.
  if (severity != PO_SEVERITY_WARNING) {
    run.errors.push_back(place_of(filename, lineno) + ": " + (text != nullptr ? text : ""));
  }
  if (severity == PO_SEVERITY_FATAL_ERROR) {
    // The library asks that the callback not return from a fatal error: the run ends at its setjmp.
    std::longjmp(run.fatal, 1);
  }
}

void on_error(int severity, po_message_t, const char* filename, size_t lineno, size_t, int,
              const char* text) {
  report(severity, filename, lineno, text);
}

void on_error2(int severity, po_message_t, const char* filename, size_t lineno, size_t, int, const char* text,
               po_message_t, const char*, size_t, size_t, int, const char*) {
  // Of the two places the library relates to each other, only the first is reported.
  report(severity, filename, lineno, text);
}

const po_xerror_handler kHandler{on_error, on_error2};

struct FileFree {
  void operator()(po_file_t file) const { po_file_free(file); }
};
using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, FileFree>;

struct IteratorFree {
  void operator()(po_message_iterator_t iterator) const { po_message_iterator_free(iterator); }
};
using PoIterator = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, IteratorFree>;

// The library's read and write, each with the run's state set and a fatal error caught. Nothing here
// but plain values between the setjmp and the library's call.
po_file_t guarded_read(const char* path, LibraryRun& run) {
  t_current_run = &run;
  po_file_t file = nullptr;
  if (setjmp(run.fatal) == 0) {
    // The variable is assigned only once the library has returned. A fatal error jumps out before
    // that, so it still holds null, and its value is well defined after the jump although it is
    // not volatile.
    file = po_file_read(path, &kHandler);
  }
  t_current_run = nullptr;
  return file;
}

bool guarded_write(po_file_t file, const char* path, LibraryRun& run) {
  t_current_run = &run;
  bool written = false;
  if (setjmp(run.fatal) == 0) {
    written = po_file_write(file, path, &kHandler) != nullptr;
  }
  t_current_run = nullptr;
  // A non-null result is not enough: an error the library reported and then passed over also
  // counts as a failed write.
  return written && run.errors.empty();
}

// The Language field is the one read_po_file takes back into the catalog. The charset matches the
// UTF-8 strings that the entries hold.
std::string header_text(const Catalog& catalog) {
  return "Project-Id-Version: scenario\n"
         "Report-Msgid-Bugs-To: \n"
         "PO-Revision-Date: \n"
         "Last-Translator: \n"
         "Language-Team: \n"
         "Language: " +
         catalog.language +
         "\n"
         "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=UTF-8\n"
         "Content-Transfer-Encoding: 8bit\n"
         "X-Generator: evkit l10n\n";
}

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// The header and the extracted comments come from libgettextpo freshly allocated, though its header
// declares them const: copied, then freed (an empty text is its own constant, never allocated).
std::string taken_text(const char* text) {
  // Meant for just those two kinds of text. Other strings, such as the msgstr or the context,
  // still belong to the message and go through text_or_empty, as freeing them here would free them
  // twice.
  std::string copy = text_or_empty(text);
  if (!copy.empty()) {
    std::free(const_cast<char*>(text));
  }
  return copy;
}

}  // namespace

std::string write_po_file(const Catalog& catalog, const std::string& path) {
  const PoFile file(po_file_create());
  {
    const PoIterator iterator(po_message_iterator(file.get(), nullptr));
    po_message_t header = po_message_create();
    // An empty msgid without a context is what makes a message the header. Inserting a message
    // hands it to the file, which frees it, so no message is freed here.
    po_message_set_msgid(header, "");
    po_message_set_msgstr(header, header_text(catalog).c_str());
    po_message_insert(iterator.get(), header);
    for (const CatalogEntry& entry : catalog.entries) {
      po_message_t message = po_message_create();
      po_message_set_msgctxt(message, entry.identity.c_str());
      po_message_set_msgid(message, entry.source.c_str());
      po_message_set_msgstr(message, entry.target.c_str());
      po_message_set_extracted_comments(message, entry.notes.c_str());
      if (!entry.file.empty()) {
        po_message_add_filepos(message, entry.file.c_str(), static_cast<size_t>(entry.line));
      }
      if (!entry.previous_source.empty()) {
        po_message_set_prev_msgid(message, entry.previous_source.c_str());
      }
      po_message_set_fuzzy(message, entry.fuzzy ? 1 : 0);
      po_message_set_obsolete(message, entry.obsolete ? 1 : 0);
      po_message_insert(iterator.get(), message);
    }
  }
  LibraryRun run;
  if (!guarded_write(file.get(), path.c_str(), run)) {
    // A write can fail without any callback, so a general fault stands in when the list is empty;
    // an empty return would mean success.
    return run.errors.empty() ? path + ": cannot be written" : run.errors.front();
  }
  return {};
}

CatalogReading read_po_file(const std::string& path) {
  CatalogReading reading;
  LibraryRun run;
  const PoFile file(guarded_read(path.c_str(), run));
  // Errors that are not fatal can come with a usable file, so entries may be read even though ok()
  // is false. Callers must test it before trusting the catalog.
  reading.errors = std::move(run.errors);
  if (file == nullptr) {
    if (reading.errors.empty()) {
      reading.errors.push_back(path + ": cannot be read as a PO file");
    }
    return reading;
  }
  if (const std::string header = taken_text(po_file_domain_header(file.get(), nullptr)); !header.empty()) {
    // The field is a fresh allocation, or null when the header lacks it; the language is then
    // empty, and freeing null does nothing.
    char* language = po_header_field(header.c_str(), "Language");
    reading.catalog.language = text_or_empty(language);
    std::free(language);
  }
  const PoIterator iterator(po_message_iterator(file.get(), nullptr));
  for (po_message_t message = po_next_message(iterator.get()); message != nullptr;
       message = po_next_message(iterator.get())) {
    const std::string source = po_message_msgid(message);
    const char* context = po_message_msgctxt(message);
    if (source.empty() && context == nullptr) {
      continue;  // the header
    }
    CatalogEntry entry;
    entry.source = source;
    entry.target = text_or_empty(po_message_msgstr(message));
    entry.fuzzy = po_message_is_fuzzy(message) != 0;
    entry.obsolete = po_message_is_obsolete(message) != 0;
    entry.previous_source = text_or_empty(po_message_prev_msgid(message));
    entry.notes = taken_text(po_message_extracted_comments(message));
    if (po_filepos_t place = po_message_filepos(message, 0); place != nullptr) {
      entry.file = text_or_empty(po_filepos_file(place));
      entry.line = static_cast<std::int32_t>(po_filepos_start_line(place));
    }
    if (context == nullptr) {
      // An obsolete entry without a context is passed over silently, while a live one is an error,
      // since nothing could match it to a text.
      if (!entry.obsolete) {
        reading.errors.push_back(path + ": the entry \"" + source + "\" has no msgctxt, the text's identity");
      }
      continue;
    }
    entry.identity = context;
    if (po_message_msgid_plural(message) != nullptr) {
      reading.errors.push_back(path + ": the entry " + entry.identity +
                               " has plural forms, which no text has");
      continue;
    }
    reading.catalog.entries.push_back(std::move(entry));
  }
  return reading;
}
