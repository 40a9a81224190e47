#pragma once
// The program's read-only files live in its resources folder, partly in one folder per interface
// language ("<Language>.lproj"). The interface language is the localisation folder that matches
// the user's locale (LC_ALL, then LC_MESSAGES, then LANG), else "English.lproj". These find a
// resource for that language or a resource that is not localised, name the language (as a folder
// and as the short code that web addresses take), and put the code into web addresses.
// `getLocalizedResource` itself is declared with the application defaults that first used it.
#include <string>

class TKVStringUTF8;
struct FSRef;

namespace Vimbo::Tessary {

// As the path form, then turned into a file reference: true when found and the reference made.
bool getLocalizedResource(const TKVStringUTF8& name, FSRef* ref);
// The resource in the interface language's folder alone; `path` keeps the built path either way.
bool getLocalizedResourceDirectly(TKVStringUTF8 name, TKVStringUTF8& path);
// A resource directly under the resources folder; true when it exists.
bool getNonLocalizedResource(const TKVStringUTF8& name, TKVStringUTF8& path);

// The interface language's folder name ("English.lproj" when nothing better is known).
TKVStringUTF8 getUILanguageFolder();
// The localisation (folder name without ".lproj") that the user's locale prefers among the
// resources' language folders; false when there are none.
bool getPreferredLocalization(TKVStringUTF8& name);
// The interface language's code from "Framework/LanguageMap.xml", worked out once per run; the
// folder name itself without a map entry.
TKVStringUTF8 getUILanguageTwoLetterCode();
// Forgets the code worked out so far (the resources folder changed).
void resetUILanguageTwoLetterCode();

// Adds "lang=" and the language code (`code`) or folder name to a web address that has none.
void AppendLanguageCode(TKVStringUTF8& url, bool code);
// Replaces every "<LangCode>" in the address by the language code.
void ParseUrlReplaceTokens(TKVStringUTF8& url);
// The path as the user sees it: each existing component by its display name (its file name here),
// without the leading "/". A path naming nothing is returned as it stands.
std::wstring getLocalizedPath(const std::wstring& path);
// Whether an operating-system tag of a definition file applies: "mac", and "mac-leopard" on a
// system version of 10.5 or later.
bool checkOS(const char* tag);

}  // namespace Vimbo::Tessary
