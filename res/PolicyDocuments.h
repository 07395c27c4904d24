#pragma once

// The two privacy-policy documents, each a list of RTF chunks closed by a null entry. Made at build
// time from policy_en.rtf and policy_ja.rtf, which stay the one source.
extern const char* const kPolicyEnglish[];
extern const char* const kPolicyJapanese[];
