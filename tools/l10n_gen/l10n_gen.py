#!/usr/bin/env python3
"""Turns the message catalogues (one JSON file per language) into C++.

Usage:
  l10n_gen.py --out DIR [--status PATH] --catalogue en=PATH --catalogue es=PATH ...

--status names a JSON object giving each translation's state, "draft" or
"complete". A complete catalogue must hold every key of the reference; a
draft one may lack keys (they fall back to English key by key). Without
--status every translation is a draft.

The first catalogue given is the reference (English): it holds every message
key, and declares the placeholders of each message with arguments under
"@key": {"placeholders": {"name": {"type": T}, ...}}, in argument order.
T is String (text), int (whole number), num (number, whole or real) or
Object (any value, inserted by its text form).

Message syntax (deliberately small):
  text            literal; apostrophes have no special meaning
  {name}          a placeholder
  {name, plural, one {...} other {...}}
                  a plural selection by a numeric placeholder; each form is
                  again a message; "other" is required
Braces cannot appear as literal text. Invisible characters (no-break spaces,
zero-width characters, ...) must be written as JSON escapes (\\u00A0), so
that they can be seen in the file.

Accessor names: the key itself, except that a key which is a C++ keyword or
a contextual keyword (auto, delete, import, ...) gets a trailing underscore
(delete -> delete_). The key string itself is never changed.

Fails (exit 1, message naming file and line) on: a duplicate key, a key of a
translation that the reference lacks, a placeholder of the reference missing
from a translation or one it does not declare, a plural category that the
language does not have, malformed syntax, or an invisible raw character.
A translation is further held to the rules of its language (LANGUAGE_RULES):
see check_translation for the list; every broken rule is reported, not only
the first.
"""

import argparse
import json
import os
import re
import sys
import unicodedata

# CLDR plural categories by language (as in ICU 72 / CLDR 42); the C++ test
# checks this table against the ICU the app links.
PLURAL_CATEGORIES = {
    "en": ["one", "other"],
    "es": ["one", "many", "other"],
    "fr": ["one", "many", "other"],
    "ja": ["other"],
    "ko": ["other"],
    "ru": ["one", "few", "many", "other"],
    "zh": ["other"],
}
ALL_CATEGORIES = ["zero", "one", "two", "few", "many", "other"]

# One rule table per translated language. Entries:
#   form_sets         the sets of plural forms a selection may give; None
#                     allows any of the language's categories with "other"
#   same_as_english   keys whose text is the English one; any other text
#                     equal to English is untranslated, and a listed key
#                     whose text differs is a mistake too
#   final_marks       keys whose final mark differs from the English one on
#                     purpose, with the mark they end in ("" for none)
#   paragraphs        keys whose number of paragraphs (separated by one
#                     empty line) the language fixes itself; every other
#                     text has exactly the line breaks of its English text
#   typography        a function (key, literal text, is_fixed) -> problems
#   letters           a script whose letters a translated text must hold,
#                     and the keys exempt from it beyond same_as_english
#   shared_texts      the groups of fixed-text keys that share one text; no
#                     other two fixed texts may be equal (None: not checked)
#   mark_map          the language's own form of each final mark of English
#   edge_spaces       "start"/"end" -> keys whose white space at that edge
#                     differs from the English text's on purpose
#   quoted_labels     key -> the label keys whose texts it quotes between
#                     the language's quotation marks ("quotes"), spelt as
#                     the label is
#   mark_equivalents  (optional) the language's own final marks -> the
#                     English marks they answer (zh: U+3002 for ".")
#   message_rules     (optional) a function (key, nodes, is_fixed) -> (rule,
#                     problem) pairs, for rules that need the message's
#                     structure: which messages choose a plural form, what
#                     follows an argument
# A language without a table of its own gets DEFAULT_RULES: the rules that
# need no list of its own.
RU_SAME_AS_ENGLISH = frozenset("""
actionTun geoResources hex http2 ipAsn ipFlagTor ipFlagVpn matchTarget mitm
root tun url userAgent
""".split())

# Fixed texts in which the em dash joins a subject to its predicate.
RU_EM_DASH_KEYS = frozenset("""
disclaimerResponsibilityContent disclaimerSoftwareContent
mitmRuleCopiedForStash ruleActionIpCidr6Desc
""".split())

# Quotation marks other than guillemets, and dashes other than the spaced em
# dash and the hyphen-minus.
RU_FORBIDDEN = {
    "\u0022": "a straight double quote (use \u00ab \u00bb)",
    "\u0027": "an apostrophe or straight single quote (use \u00ab \u00bb)",
    "\u2018": "a curly quote (use \u00ab \u00bb)", "\u2019": "a curly quote (use \u00ab \u00bb)",
    "\u201a": "a low quote (use \u00ab \u00bb)", "\u201c": "a curly quote (use \u00ab \u00bb)",
    "\u201d": "a curly quote (use \u00ab \u00bb)", "\u201e": "a low quote (use \u00ab \u00bb)",
    "\u2039": "a single guillemet (use \u00ab \u00bb)",
    "\u2012": "a figure dash", "\u2013": "an en dash", "\u2015": "a horizontal bar", "\u2212": "a minus sign",
}


def forbidden_marks(text, forbidden, problems):
    for ch, what in forbidden.items():
        if ch in text:
            problems.append("holds %s (U+%04X)" % (what, ord(ch)))
    if "..." in text:
        problems.append("holds three full stops; write the ellipsis \u2026")


# Quotation marks that must pair up without nesting.
def quote_pairs(text, opening, closing, problems):
    depth = 0
    for ch in text:
        if ch == opening:
            depth += 1
            if depth > 1:
                problems.append("opens %s inside %s %s" % (opening, opening, closing))
                return
        elif ch == closing:
            depth -= 1
            if depth < 0:
                problems.append("closes %s without an opening %s" % (closing, opening))
                return
    if depth:
        problems.append("leaves %s unclosed" % opening)


def ru_typography(key, text, is_fixed):
    problems = []
    forbidden_marks(text, RU_FORBIDDEN, problems)
    m = SPECIAL_SPACE.search(text)
    if m:
        problems.append("holds the special space U+%04X; Russian texts use plain spaces only" % ord(m.group(0)))
    quote_pairs(text, "\u00ab", "\u00bb", problems)
    for i, ch in enumerate(text):
        if ch != "\u2014":
            continue
        if is_fixed and key not in RU_EM_DASH_KEYS:
            problems.append("holds the em dash, which only the subject-predicate texts %s may hold"
                            % ", ".join(sorted(RU_EM_DASH_KEYS)))
            break
        if text[i - 1:i] != " " or text[i + 1:i + 2] != " ":
            problems.append("holds an em dash without a space on each side")
            break
    return problems


# Keys whose fixed texts are one text, and the labels that texts quote.
RU_SHARED_TEXTS = [frozenset(pair.split(",")) for pair in """
addOverrideEntry,addSettingEntry ipFlagProxy,proxies
listenRoutingMark,routingMark maximize,showMore minimize,showLess no,none redo,retry send,submit
actionProxy,systemProxy actionTun,tun autoUpdateInterval,resourceUpdateInterval
blockQuic,rulePresetBlockQuic custom,interfaceNameModeCustom exit,outboundExit fontSize,size
key,secretKey""".split()]
RU_QUOTED_LABELS = {
    "qrcodeTooLongTip": ["copyLink"], "httpCaptureNoHosts": ["hostname"], "writeToSystemDesc": ["writeToSystem"],
    "respectRulesDesc": ["respectRules"], "forceDnsMappingDesc": ["forceDnsMapping"],
    "disclaimerDesc": ["agree", "exit"],
}

FR_SAME_AS_ENGLISH = frozenset("""
action actionTun app arguments auto cache compact destination direct geoResources global hex http2
internet ipAsn ipFlagProxy ipFlagTor ipFlagVpn ipQualitySources ipType liquidGlass local logcat
matchTarget minutes mitm mitmModule mitmModules mode monochromeScheme obfs options plugin port ports
regex restoreStrategyCompatible root saturation script sniffer source standard style total transport
tun ultra url userAgent
""".split()) | {"portValue", "trafficTotal"}  # messages whose French words are the English ones

# Texts that keep an ordinary space where French puts a no-break one (before
# ";", "?" and ":" and inside guillemets); no text mixes the two.
FR_PLAIN_SPACE_KEYS = frozenset("""
disclaimerAcknowledgeTip httpBodyProtobufGuess mitmInstallSystemCaTip mitmInstallUserCaTip
mitmRuleCopiedForStash disclaimerChangesContent disclaimerLicenseContent generalOverrideDesc
mitmSkipRelativeData tunOverrideDesc mitmScriptRiskTitle sendFromPhoneConfirmTitle stopUpdateDownloadTip
disclaimerDesc mitmCertutilMissing mitmDecryptHostTip mitmExcludeHostTip mitmMissingStores
mitmModuleScriptsChanged mitmModuleSystemTip mitmOldSystemCertificateLeftTip
""".split())

# Texts written with the straight apostrophe; every other one uses U+2019.
FR_STRAIGHT_APOSTROPHE_KEYS = frozenset("""
disclaimerAcceptContent disclaimerAcknowledgeLabel disclaimerChangesContent disclaimerDesc
disclaimerLicenseContent disclaimerUsageContent disclaimerUsageTitle httpRequestCleared
httpRequestsMissing mitmScriptNoOutput mitmScriptRisk mitmSkipEvent mitmSkipScriptType originalUrl
sendFromPhoneNoNetwork sendFromPhonePageHint sendFromPhonePageSent sendFromPhonePermissionDenied
sendFromPhoneTip updateInstallFailed updateNotVerified
""".split())

# The only fixed texts that quote, always between guillemets.
FR_GUILLEMET_KEYS = frozenset("disclaimerDesc disclaimerWarrantyContent locationPermissionDesc mitmInstallSystemCaTip".split())

FR_FORBIDDEN = {
    "\u0022": "a straight double quote (use \u00ab \u00bb)",
    "\u2018": "a curly quote (use \u00ab \u00bb)", "\u201a": "a low quote (use \u00ab \u00bb)",
    "\u201c": "a curly quote (use \u00ab \u00bb)", "\u201d": "a curly quote (use \u00ab \u00bb)",
    "\u201e": "a low quote (use \u00ab \u00bb)", "\u2039": "a single guillemet (use \u00ab \u00bb)",
    "\u2012": "a figure dash", "\u2013": "an en dash", "\u2014": "an em dash", "\u2015": "a horizontal bar",
    "\u2212": "a minus sign", "!": "an exclamation mark",
}
# A space that French typography puts before these marks or inside guillemets.
FR_SPACED = re.compile("(.)([;?:\u00bb])|(\u00ab)(.)", re.S)


def fr_typography(key, text, is_fixed):
    problems = []
    forbidden_marks(text, FR_FORBIDDEN, problems)
    m = re.search("[\u1680\u2000-\u200b\u202f\u205f\u2060\u3000\ufeff]", text)
    if m:
        problems.append("holds the special space U+%04X; French texts use U+00A0 only" % ord(m.group(0)))
    if "\u2026" in text and re.search("\\s\u2026", text):
        problems.append("has a space before the ellipsis")
    straight, curly = "'" in text, "\u2019" in text
    if straight and curly:
        problems.append("mixes the straight apostrophe and U+2019")
    elif straight and key not in FR_STRAIGHT_APOSTROPHE_KEYS:
        problems.append("holds the straight apostrophe; write U+2019")
    elif curly and key in FR_STRAIGHT_APOSTROPHE_KEYS:
        problems.append("holds U+2019 where this text keeps the straight apostrophe")
    if is_fixed and ("\u00ab" in text or "\u00bb" in text) and key not in FR_GUILLEMET_KEYS:
        problems.append("quotes with guillemets, which only %s do" % ", ".join(sorted(FR_GUILLEMET_KEYS)))
    depth = 0
    for ch in text:
        depth += (ch == "\u00ab") - (ch == "\u00bb")
        if depth not in (0, 1):
            problems.append("holds unbalanced or nested \u00ab \u00bb")
            break
    else:
        if depth:
            problems.append("leaves \u00ab unclosed")
    want = " " if key in FR_PLAIN_SPACE_KEYS else "\u00a0"
    for m in FR_SPACED.finditer(text):
        space, mark = (m.group(1), m.group(2)) if m.group(2) else (m.group(4), m.group(3))
        if space in (" ", "\u00a0"):
            if space != want:
                problems.append("has %s space at %r; this text wants %s"
                                % ("an ordinary" if space == " " else "a no-break", mark,
                                   "ordinary spaces" if want == " " else "U+00A0"))
                break
        elif mark in ";:?" and not re.match(r"[;:?](\s|\x00|$)", text[m.start(2):]):
            continue  # "0.0.0.0:1053", "tls://": no punctuation
        elif space != "\x00":
            problems.append("lacks the space before or inside %r" % mark)
            break
    for m in re.finditer("\u00a0", text):
        nxt, prev = text[m.end():m.end() + 1], text[m.start() - 1:m.start()]
        if nxt not in (";", "?", ":", "\u00bb") and prev != "\u00ab":
            problems.append("holds U+00A0 away from \";\", \"?\", \":\" and guillemets")
            break
    return problems


# Keys whose fixed texts are one text.
FR_SHARED_TEXTS = [frozenset(group.split(",")) for group in """
cancel,undo duration,elapsed minimize,showLess overview,preview restore,unmaximize show,view
trafficUsage,usedTraffic actionProxy,systemProxy actionTun,tun autoUpdateInterval,resourceUpdateInterval
blockQuic,rulePresetBlockQuic custom,customProfile,customResources fontSize,size key,secretKey""".split()]

LANGUAGE_RULES = {
    "ru": {
        "form_sets": [{"one", "few", "many", "other"}, {"other"}],
        "same_as_english": RU_SAME_AS_ENGLISH,
        # The wildcard descriptions end with the wildcard character "?"; the
        # Russian sentence of bypassDomainDesc keeps its full stop.
        "final_marks": {"ruleActionDomainWildcardDesc": "?", "ruleActionProcessNameWildcardDesc": "?",
                        "ruleActionProcessPathWildcardDesc": "?", "bypassDomainDesc": "."},
        "paragraphs": {"disclaimerPrivacyContent": 3, "disclaimerLicenseContent": 2,
                       "disclaimerResponsibilityContent": 2, "disclaimerThirdPartyContent": 2,
                       "disclaimerUsageContent": 2, "disclaimerWarrantyContent": 2},
        "typography": ru_typography,
        "letters": ("Cyrillic", "\u0400-\u04ff", frozenset({"fakeipTtl"})),
        "shared_texts": RU_SHARED_TEXTS,
        "quoted_labels": RU_QUOTED_LABELS,
        "quotes": ("\u00ab", "\u00bb"),
    },
    "fr": {
        "form_sets": [{"one", "other"}, {"other"}],
        "same_as_english": FR_SAME_AS_ENGLISH,
        "final_marks": {},
        "paragraphs": {"disclaimerPrivacyContent": 3, "disclaimerLicenseContent": 2,
                       "disclaimerResponsibilityContent": 2, "disclaimerThirdPartyContent": 2,
                       "disclaimerUsageContent": 2, "disclaimerWarrantyContent": 2},
        "typography": fr_typography,
        "letters": None,
        "shared_texts": FR_SHARED_TEXTS,
        # The statement names its buttons between guillemets with ordinary spaces.
        "quoted_labels": {"disclaimerDesc": ["agree", "exit"]},
        "quotes": ("\u00ab ", " \u00bb"),
    },
}
# Simplified Chinese: full-width marks, “ ” quotes, simplified characters.
ZH_SAME_AS_ENGLISH = frozenset("""
fakeipTtl geoResources http2 ipAsn ipFlagTor ipFlagVpn matchTarget mitm root url
""".split())

# The full-width marks that end a Chinese sentence, as the English marks they answer.
ZH_FINAL_MARKS = {"\u3002": ".", "\uff1f": "?", "\uff1a": ":", "\uff01": "!"}
ZH_FULL_WIDTH = "\uff0c\u3002\uff1f\uff01\uff1a\uff1b\u3001\u201c\u201d\uff08\uff09"

ZH_FORBIDDEN = {
    "\u0022": "a straight double quote (use \u201c \u201d)", "\u2018": "a single curly quote (use \u201c \u201d)",
    "\u2019": "a single curly quote (use \u201c \u201d)", "\u300c": "a corner bracket (use \u201c \u201d)",
    "\u300d": "a corner bracket (use \u201c \u201d)", "\u300e": "a corner bracket (use \u201c \u201d)",
    "\u300f": "a corner bracket (use \u201c \u201d)", "\u00ab": "a guillemet (use \u201c \u201d)",
    "\u00bb": "a guillemet (use \u201c \u201d)", "\u2012": "a figure dash", "\u2013": "an en dash",
    "\u2212": "a minus sign", "\uff0e": "a full-width full stop (use \u3002)",
}

# Traditional forms whose simplified ones the catalogue uses.
ZH_TRADITIONAL = frozenset(
    "這個們為時後發設網連線體與載選擇顯擊開關應歷處從來務點請認證書數據錯誤檢測區際語錄動態啟統資儲備復還"
    "項過讀寫碼閱實現將會沒問題記憶顏導頁麼樣隱環護權遠儀錶盤節範圍類聯萬協議傳輸訊號標圖")
HAN = "\u3400-\u4dbf\u4e00-\u9fff"


def zh_typography(key, text, is_fixed):
    problems = []
    forbidden_marks(text, ZH_FORBIDDEN, problems)
    m = SPECIAL_SPACE.search(text)
    if m:
        problems.append("holds the special space U+%04X; Chinese texts use plain spaces only" % ord(m.group(0)))
    quote_pairs(text, "\u201c", "\u201d", problems)
    quote_pairs(text, "\uff08", "\uff09", problems)
    m = re.search("([%s%s])([,;:!?])" % (HAN, ZH_FULL_WIDTH), text)
    if m:
        problems.append("has the half-width %r after %r; write the full-width mark" % (m.group(2), m.group(1)))
    if re.search("[%s]\\(|\\)[%s]" % (HAN, HAN), text):
        problems.append("has half-width parentheses beside Chinese text; write \uff08 \uff09")
    inner = text.strip(" ")
    if re.search(" [%s]|[%s] " % (ZH_FULL_WIDTH, ZH_FULL_WIDTH), inner):
        problems.append("has a space beside a full-width mark")
    old = sorted({ch for ch in text if ch in ZH_TRADITIONAL})
    if old:
        problems.append("holds the traditional character%s %s" % ("s" if len(old) > 1 else "", " ".join(old)))
    return problems


def plural_rule(plural_keys):
    """Only the listed parametrised messages choose a plural form."""
    def check(key, nodes, is_fixed):
        chooses = any(True for _ in selections(nodes))
        if chooses and key not in plural_keys:
            return [("plural", "chooses a plural form, but is not one of the %d plural messages" % len(plural_keys))]
        if not chooses and key in plural_keys:
            return [("plural", "must choose its text through a plural selection of the general form")]
        return []
    return check


ZH_PLURAL_KEYS = frozenset("customImportDroppedSubRules groupCountUnit hours proxiesCount proxyGroupsCount rulesCount "
                           "proxyCountLabel proxyGroupCountLabel ruleCountLabel".split())
ZH_SHARED_TEXTS = [frozenset(group.split(",")) for group in """
profile,profiles rule,rules log,logs connection,connections request,requests port,ports filter,filters
mitmModule,mitmModules closeConnection,closeConnections custom,customProfile,customResources,interfaceNameModeCustom
actionTun,tun actionProxy,systemProxy ruleProviders,ruleSet autoUpdateInterval,resourceUpdateInterval
blockQuic,rulePresetBlockQuic close,turnOff compatible,restoreStrategyCompatible key,secretKey
protocol,sniffProtocols""".split()]
ZH_WILDCARD_KEYS = frozenset("""
ruleActionDomainWildcardDesc ruleActionProcessNameWildcardDesc ruleActionProcessPathWildcardDesc
""".split())

LANGUAGE_RULES["zh_CN"] = {
    "form_sets": [{"other"}],
    "same_as_english": ZH_SAME_AS_ENGLISH,
    # The wildcard descriptions end in the wildcard "?"; the hotkey conflict
    # reads as one clause without a closing mark.
    "final_marks": dict({k: "?" for k in ZH_WILDCARD_KEYS}, hotkeyConflictWith=""),
    "mark_equivalents": ZH_FINAL_MARKS,
    "paragraphs": {},
    "typography": zh_typography,
    "letters": ("Han", HAN, frozenset()),
    "shared_texts": ZH_SHARED_TEXTS,
    "quoted_labels": {
        "qrcodeTooLongTip": ["copyLink"], "httpCaptureNoHosts": ["hostname"], "writeToSystemDesc": ["writeToSystem"],
        "respectRulesDesc": ["respectRules"], "forceDnsMappingDesc": ["forceDnsMapping"], "logcatDesc": ["logcat"],
        "iconSetsEmptyTip": ["iconSets"], "disclaimerDesc": ["agree", "exit"],
    },
    "quotes": ("\u201c", "\u201d"),
    # A settings path names its last step after an arrow.
    "label_quotes": {"iconSetsEmptyTip": ("\u2192 ", " ")},
    "message_rules": plural_rule(ZH_PLURAL_KEYS),
}

# Korean: ASCII marks, ' ' and “ ” quotes, both forms of a particle after an argument.
KO_SAME_AS_ENGLISH = frozenset("""
actionTun fakeipTtl geoResources http2 ipAsn ipFlagTor ipFlagVpn liquidGlass logcat matchTarget mitm root
tun url userAgent
""".split())

KO_FORBIDDEN = {
    "\u0022": "a straight double quote (use ' ' or \u201c \u201d)", "\u2018": "a single curly quote (use ' ')",
    "\u2019": "a single curly quote (use ' ')", "\u00ab": "a guillemet", "\u00bb": "a guillemet",
    "\u300c": "a corner bracket", "\u300d": "a corner bracket", "\u3002": "an ideographic full stop",
    "\uff0c": "a full-width comma", "\uff1f": "a full-width question mark", "\uff01": "a full-width exclamation mark",
    "\uff1a": "a full-width colon", "\uff1b": "a full-width semicolon", "\uff08": "a full-width parenthesis",
    "\uff09": "a full-width parenthesis", "\u3001": "an ideographic comma", "\u2012": "a figure dash",
    "\u2013": "an en dash", "\u2212": "a minus sign",
}
HANGUL = "\uac00-\ud7a3"


def ko_typography(key, text, is_fixed):
    problems = []
    forbidden_marks(text, KO_FORBIDDEN, problems)
    m = SPECIAL_SPACE.search(text)
    if m:
        problems.append("holds the special space U+%04X; Korean texts use plain spaces only" % ord(m.group(0)))
    quote_pairs(text, "\u201c", "\u201d", problems)
    if text.count("'") % 2:
        problems.append("leaves a ' quote unpaired")
    return problems


# After an argument a particle is written in both its forms, as the argument's
# last syllable is not known; everywhere else the particle is chosen.
KO_PARTICLE_PAIRS = ("\uc744(\ub97c)", "\uc774(\uac00)", "\uc740(\ub294)", "(\uc73c)\ub85c")
KO_PAIR_RE = re.compile("|".join(re.escape(p) for p in KO_PARTICLE_PAIRS))
KO_WRONG_PAIR_RE = re.compile("\ub97c\\(\uc744\\)|\uac00\\(\uc774\\)|\ub294\\(\uc740\\)|\ub85c\\(\uc73c\\)")
KO_BARE_PARTICLE_RE = re.compile("(\uc744|\ub97c|\uc774|\uac00|\uc740|\ub294|\uc73c\ub85c|\ub85c)(?=[\\s.,:;!?)']|$)")
# The memory limit is always a size in bytes such as "64 MB", read with 를.
KO_BARE_PARTICLE_KEYS = frozenset({"httpCaptureLimitDesc"})
KO_PLURAL_KEYS = frozenset("""
customImportDroppedSubRules daysAgo daysAgoShort groupCount groupCountUnit hours hoursAgo hoursAgoShort itemsCount minutesAgo
minutesAgoShort monthsAgo monthsAgoShort profileDaysLeft profileExpiresIn proxiesCount proxyGroupsCount
rulesCount secondsCount serviceAbnormalCount settingsCount yearsAgo yearsAgoShort
proxyCountLabel proxyGroupCountLabel ruleCountLabel
""".split())


def ko_message_rules(key, nodes, is_fixed):
    problems = list(plural_rule(KO_PLURAL_KEYS)(key, nodes, is_fixed))

    def pieces(seq):
        # Yields (literal, follows an argument, the argument's name).
        prev = None
        for n in seq:
            if isinstance(n, str):
                yield n, prev
            elif n[0] == "plural":
                for sub in n[2].values():
                    yield from pieces(sub)
            prev = n[1] if not isinstance(n, str) and n[0] == "arg" else None

    for literal, arg in pieces(nodes):
        m = KO_WRONG_PAIR_RE.search(literal)
        if m:
            problems.append(("particles", "writes %s; the form after a vowel goes in parentheses second" % m.group(0)))
        for m in KO_PAIR_RE.finditer(literal):
            if m.start() != 0 or arg is None:
                problems.append(("particles", "writes %s where no argument comes before it; choose the particle"
                                 % m.group(0)))
                break
        if arg is not None and key not in KO_BARE_PARTICLE_KEYS and not KO_PAIR_RE.match(literal):
            m = KO_BARE_PARTICLE_RE.match(literal)
            if m:
                problems.append(("particles", "writes the bare particle %s after {%s}; write both forms, as %s"
                                 % (m.group(1), arg, ", ".join(KO_PARTICLE_PAIRS))))
    return problems


KO_SHARED_TEXTS = [frozenset(group.split(",")) for group in """
profile,profiles rule,rules log,logs mitmModule,mitmModules custom,customProfile,customResources,interfaceNameModeCustom
bind,connection,connections actionTun,tun actionProxy,systemProxy request,requests port,ports filter,filters
closeConnection,closeConnections autoUpdateInterval,resourceUpdateInterval blockQuic,rulePresetBlockQuic
compatible,restoreStrategyCompatible fontSize,size hours,time init,reset key,secretKey protocol,sniffProtocols
answers,response destination,target hue,tintedStyle selectSplitStrategy,splitStrategyNotEmpty
""".split()]

LANGUAGE_RULES["ko"] = {
    "form_sets": [{"other"}],
    "same_as_english": KO_SAME_AS_ENGLISH,
    "final_marks": {},
    "paragraphs": {},
    "typography": ko_typography,
    "letters": ("Hangul", HANGUL, frozenset()),
    "shared_texts": KO_SHARED_TEXTS,
    "quoted_labels": {
        "qrcodeTooLongTip": ["copyLink"], "httpCaptureNoHosts": ["hostname"], "writeToSystemDesc": ["writeToSystem"],
        "respectRulesDesc": ["respectRules"], "forceDnsMappingDesc": ["forceDnsMapping"], "logcatDesc": ["logcat"],
        "iconSetsEmptyTip": ["iconSets"], "disclaimerDesc": ["agree", "exit"],
    },
    "quotes": ("'", "'"),
    # A settings path names its last step after an arrow.
    "label_quotes": {"iconSetsEmptyTip": ("\u2192 ", "\uc5d0\uc11c")},
    "message_rules": ko_message_rules,
}

# proxiesCount and proxyCountLabel are the messages whose Spanish forms are the English ones.
ES_SAME_AS_ENGLISH = frozenset("""
actionTun app color error general geoResources global hex host http2 internet ipAsn ipFlagProxy ipFlagTor
ipFlagVpn ipQualityNormal liquidGlass local logcat matchTarget mitm no proxies proxiesCount proxyCountLabel
restoreStrategyCompatible root script sniffer total tun ultra url userAgent
""".split())

# Their final "?" is the wildcard character, not the end of a question.
ES_WILDCARD_KEYS = frozenset("""
ruleActionDomainWildcardDesc ruleActionProcessNameWildcardDesc ruleActionProcessPathWildcardDesc
""".split())

# The only texts that quote, each with its own style.
ES_QUOTE_STYLES = (
    ("\u00ab", "\u00bb", frozenset({"disclaimerDesc", "mitmInstallSystemCaTip", "mitmOldSystemCertificateLeftTip"})),
    ("\u201c", "\u201d", frozenset({"disclaimerWarrantyContent", "locationPermissionDesc", "hotkeyConflictWith"})),
)

ES_FORBIDDEN = {
    "\u0022": "a straight double quote", "\u0027": "an apostrophe or straight single quote",
    "\u2018": "a single curly quote", "\u2019": "a single curly quote", "\u201a": "a low quote",
    "\u201e": "a low quote", "\u2039": "a single guillemet",
    "\u2012": "a figure dash", "\u2013": "an en dash", "\u2014": "an em dash", "\u2015": "a horizontal bar",
    "\u2212": "a minus sign", "!": "an exclamation mark", "\u00a1": "an inverted exclamation mark",
}

# Lower-case words and phrases the catalogue's register and vocabulary rule out.
ES_FORBIDDEN_WORDS = {
    "usted": "addresses the user as usted; use t\u00fa",
    "ustedes": "addresses the user as ustedes; use t\u00fa",
    "por favor": "says por favor; use the bare imperative",
    "s\u00f3lo": "accents solo",
    "ingresa": "says Ingresa; use Introduce",
    "ingrese": "says Ingrese; use Introduce",
    "\u00edcono": "accents Icono",
}


def es_typography(key, text, is_fixed):
    problems = []
    forbidden_marks(text, ES_FORBIDDEN, problems)
    m = SPECIAL_SPACE.search(text)
    if m:
        problems.append("holds the special space U+%04X; Spanish texts use plain spaces only" % ord(m.group(0)))
    if re.search("(^|[\\s\x00])\u2026", text):
        problems.append("holds an ellipsis that does not follow its word directly")
    for sign in ("\u2192", "\u203a"):
        for i, ch in enumerate(text):
            if ch == sign and (text[i - 1:i] != " " or text[i + 1:i + 2] != " "):
                problems.append("holds %s without a space on each side" % sign)
                break
    for opening, closing, keys in ES_QUOTE_STYLES:
        if opening in text or closing in text:
            if key not in keys:
                problems.append("quotes with %s %s, which only %s may" % (opening, closing, ", ".join(sorted(keys))))
            else:
                quote_pairs(text, opening, closing, problems)
    if key in ES_WILDCARD_KEYS:
        if "\u00bf" in text:
            problems.append("opens a question with \u00bf, but its ? is the wildcard character")
    else:
        quote_pairs(text, "\u00bf", "?", problems)
    lower = text.lower()
    for word, what in ES_FORBIDDEN_WORDS.items():
        if re.search(r"(?<!\w)%s(?!\w)" % re.escape(word), lower):
            problems.append(what)
    return problems


# Keys whose fixed texts are one text, and the labels that texts name.
ES_SHARED_TEXTS = [frozenset(group.split(",")) for group in """
destination,target outbound,outboundExit send,submit custom,customProfile,customResources key,secretKey
fontSize,size actionProxy,systemProxy autoUpdateInterval,resourceUpdateInterval blockQuic,rulePresetBlockQuic
actionTun,tun""".split()]
ES_NAMED_LABELS = {
    "qrcodeTooLongTip": ["copyLink"], "httpCaptureNoHosts": ["hostname"], "writeToSystemDesc": ["writeToSystem"],
    "respectRulesDesc": ["respectRules"], "forceDnsMappingDesc": ["forceDnsMapping"], "logcatDesc": ["logcat"],
    "iconSetsEmptyTip": ["iconSets"], "disclaimerDesc": ["agree", "exit"],
}

LANGUAGE_RULES["es"] = {
    "form_sets": [{"one", "other"}, {"other"}],
    "same_as_english": ES_SAME_AS_ENGLISH,
    "final_marks": {k: "?" for k in ES_WILDCARD_KEYS},
    "paragraphs": {"disclaimerPrivacyContent": 3, "disclaimerLicenseContent": 2,
                   "disclaimerResponsibilityContent": 2, "disclaimerThirdPartyContent": 2,
                   "disclaimerUsageContent": 2, "disclaimerWarrantyContent": 2},
    "typography": es_typography,
    "letters": None,
    "shared_texts": ES_SHARED_TEXTS,
    # Labels stand bare inside a text; the disclaimer quotes its two buttons.
    "quoted_labels": ES_NAMED_LABELS,
    "quotes": ("", ""),
    "label_quotes": {"disclaimerDesc": ("\u00ab", "\u00bb")},
}
# Japanese: the thirteen texts equal to English, and confirm, which reads "OK"
# rather than a rendering of its English text; no other text is Latin only.
JA_SAME_AS_ENGLISH = frozenset("""
actionTun fakeipTtl geoResources http2 ipAsn ipFlagTor ipFlagVpn matchTarget mitm root tun url userAgent
""".split())
JA_LATIN_ONLY = frozenset({"confirm"})

# Fixed texts with no space where Latin text meets kana or kanji; every other
# fixed text with such a boundary puts one space at each. ruleActionIpCidr6Desc
# is the one text with both.
JA_UNSPACED_KEYS = frozenset("""
accessControlAllowDesc accessControlNotAllowDesc addSsid addressTip allowBypass allowLan appendSystemDns
autoSetSystemDns batchLinkInputTip batchUrlInputTip cameraPermissionDesc checkCertificate clearDnsCache
clearDnsCacheFailed desc destinationGeoIP destinationIPASN detectionTip disableUDP dnsCacheCleared
dnsHijacking dnsMode dnsQueries editSsid excludeSsids fakeipFilter fakeipFilterMode fakeipRange fakeipRange6
forceDnsMapping geodataLoader hex iconUrl importUrl intranetIP invalidProfileQrcode ipv6Timeout
keepAliveIntervalDesc matchSourceIp mixedPort noResolve parsePureIp pleaseBindWebDAV pleaseUploadValidQrcode
profileUrlInvalidValidationDesc profileUrlNullValidationDesc qrcode qrcodeDesc redirPort
resourceUpdateIntervalTip ruleActionDscpDesc ruleActionGeoipDesc ruleActionIpAsnDesc ruleActionIpCidrDesc
ruleActionIpSuffixDesc ruleActionNetworkDesc ruleActionProcessNameDesc ruleActionProcessNameRegexDesc
ruleActionRuleSetDesc ruleActionSrcGeoipDesc ruleActionSrcIpAsnDesc ruleActionSrcIpCidrDesc
ruleActionSrcIpSuffixDesc ruleActionUidDesc socksPort sourceIp ssidsEmpty startVpn stopVpn tcpConcurrent
testUrl tproxyPort useHosts useSystemHosts vpnConfigChangeDetected webDAVConfiguration
""".split())
JA_MIXED_SPACING_KEYS = frozenset({"ruleActionIpCidr6Desc"})
# The Windows feature name is the one phrase with spaces between katakana words.
JA_SPACED_NAME = "\u30b9\u30de\u30fc\u30c8 \u30a2\u30d7\u30ea \u30b3\u30f3\u30c8\u30ed\u30fc\u30eb"
JA_MIDDLE_DOT_KEYS = frozenset({"udpTimeoutDesc", "dnsOverrideDesc"})

JA_FORBIDDEN = {
    "\u0022": "a straight double quote (use \u300c \u300d)", "\u0027": "an apostrophe or straight single quote",
    "\u2018": "a curly quote (use \u300c \u300d)", "\u2019": "a curly quote (use \u300c \u300d)",
    "\u201c": "a curly quote (use \u300c \u300d)", "\u201d": "a curly quote (use \u300c \u300d)",
    "\u300e": "a white corner bracket (use \u300c \u300d)", "\u300f": "a white corner bracket (use \u300c \u300d)",
    "(": "an ASCII parenthesis (use \uff08 \uff09)", ")": "an ASCII parenthesis (use \uff08 \uff09)",
    "!": "an exclamation mark", "\uff01": "a full-width exclamation mark",
}
# Full-width punctuation, which no space may touch.
JA_FULL_WIDTH_MARKS = "\u3001\u3002\u30fb\uff1a\uff1f\uff08\uff09\u300c\u300d\u2026\u301c"

_ICU = []


def icu_module():
    """PyICU, imported on first use (Debian: python3-icu)."""
    if not _ICU:
        try:
            import icu
        except ImportError:
            raise GenError("the Japanese script checks need PyICU (python3-icu; scripts/install-deps installs it)")
        _ICU.append(icu)
    return _ICU[0]


def ja_script_class(ch):
    """"J" for a kana or kanji letter (the long-vowel mark included), "L" for a
    Latin letter, an ASCII digit or an ASCII literal symbol, else None."""
    if ch.isascii():
        return "L" if ch.isprintable() and ch != " " else None
    icu = icu_module()
    if not icu.Char.isalpha(ch):
        return None
    code = icu.Script.getScript(ch).getScriptCode()
    if code == icu.UScriptCode.LATIN:
        return "L"
    japanese = (icu.UScriptCode.HAN, icu.UScriptCode.HIRAGANA, icu.UScriptCode.KATAKANA)
    if code in japanese or any(icu.Script.hasScript(ch, s) for s in japanese):
        return "J"
    return None


def ja_boundaries(text):
    """The forms ("spaced", "unspaced") of the places where Latin text meets
    kana or kanji, and whether one of them has more than one space."""
    classes = [ja_script_class(ch) for ch in text]
    for i in range(1, len(text) - 1):
        # The slash of a toggle label ("開始/停止") joins two Japanese words.
        if text[i] == "/" and classes[i - 1] == classes[i + 1] == "J":
            classes[i] = None
    forms, bad = set(), False
    for i, c in enumerate(classes):
        if c is None:
            continue
        j = i + 1
        while j < len(text) and text[j] == " ":
            j += 1
        if j >= len(text) or classes[j] is None or classes[j] == c:
            continue
        spaces = j - i - 1
        if spaces > 1:
            bad = True
        else:
            forms.add("spaced" if spaces else "unspaced")
    return forms, bad


def ja_typography(key, text, is_fixed):
    problems = []
    forbidden_marks(text, JA_FORBIDDEN, problems)
    m = SPECIAL_SPACE.search(text)
    if m:
        problems.append("holds the special space U+%04X; Japanese texts use U+0020 only" % ord(m.group(0)))
    m = re.search("[\uff10-\uff19\uff21-\uff3a\uff41-\uff5a]", text)
    if m:
        problems.append("holds the full-width %r; Latin letters and digits are half-width" % m.group(0))
    quote_pairs(text, "\u300c", "\u300d", problems)
    quote_pairs(text, "\uff08", "\uff09", problems)
    if re.search(" [%s]|[%s] " % (JA_FULL_WIDTH_MARKS, JA_FULL_WIDTH_MARKS), text):
        problems.append("has a space next to full-width punctuation")
    for sign in ("\u2192", "\u203a", ">"):
        for i, ch in enumerate(text):
            if ch == sign and (text[i - 1:i] != " " or text[i + 1:i + 2] != " "):
                problems.append("holds %s without a space on each side" % sign)
                break
    if "\u30fb" in text and key not in JA_MIDDLE_DOT_KEYS:
        problems.append("joins items with \u30fb, which only %s do" % ", ".join(sorted(JA_MIDDLE_DOT_KEYS)))
    japanese = any(ja_script_class(ch) == "J" for ch in text)
    if key in JA_LATIN_ONLY and japanese:
        problems.append("must be wholly in Latin script")
    forms, bad = ja_boundaries(text)
    if bad:
        problems.append("has more than one space where Latin text meets kana or kanji")
    if key in JA_MIXED_SPACING_KEYS:
        pass  # both forms, by design
    elif is_fixed:
        want = "unspaced" if key in JA_UNSPACED_KEYS else "spaced"
        if forms - {want}:
            problems.append("must take the %s form where Latin text meets kana or kanji (%s)"
                            % (want, "no space" if want == "unspaced" else "one space at each"))
        elif want == "unspaced" and not forms:
            problems.append("is listed as unspaced but has no place where Latin text meets kana or kanji")
        t = text.replace(JA_SPACED_NAME, "")
        if any(ja_script_class(t[i - 1]) == ja_script_class(t[i + 1]) == "J"
               for i in range(1, len(t) - 1) if t[i] == " "):
            problems.append("has a space between two Japanese words")
    elif len(forms) > 1:
        problems.append("mixes the spaced and the unspaced form where Latin text meets kana or kanji")
    return problems


# Keys whose fixed texts are one text, and the labels that texts quote.
JA_SHARED_TEXTS = [frozenset(group.split(",")) for group in """
closeConnection,closeConnections compact,tight connection,connections delete,remove destination,target
filter,filters initiator,initiatorShort ipFlagProxy,proxies light,torch log,logs mitmModule,mitmModules
more,other port,ports profile,profiles protocol,sniffProtocols request,requests rule,rules send,submit
show,view undo,unmaximize custom,customProfile,customResources,interfaceNameModeCustom actionProxy,systemProxy
autoUpdateInterval,resourceUpdateInterval blockQuic,rulePresetBlockQuic fontSize,size key,secretKey
actionTun,tun compatible,restoreStrategyCompatible""".split()]
JA_QUOTED_LABELS = {
    "disclaimerDesc": ["agree", "exit"], "qrcodeTooLongTip": ["copyLink"], "httpCaptureNoHosts": ["hostname"],
    "iconSetsEmptyTip": ["iconSets"],
}

LANGUAGE_RULES["ja"] = {
    "form_sets": [{"other"}],
    "same_as_english": JA_SAME_AS_ENGLISH,
    # nameserverDesc ends with its last example.
    "final_marks": {"nameserverDesc": ""},
    "mark_map": {".": "\u3002", "?": "\uff1f", ":": "\uff1a"},
    # The full-width colon of connectivity takes no space after it.
    "edge_spaces": {"end": frozenset({"connectivity"})},
    "paragraphs": {"disclaimerPrivacyContent": 3, "disclaimerLicenseContent": 2,
                   "disclaimerResponsibilityContent": 2, "disclaimerThirdPartyContent": 2,
                   "disclaimerUsageContent": 2, "disclaimerWarrantyContent": 2},
    "typography": ja_typography,
    "letters": ("kana or kanji", "\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff", JA_LATIN_ONLY),
    "shared_texts": JA_SHARED_TEXTS,
    "quoted_labels": JA_QUOTED_LABELS,
    "quotes": ("\u300c", "\u300d"),
    # The path of pages ends with the icon sets page.
    "label_quotes": {"iconSetsEmptyTip": (" \u2192 ", "\u300d")},
}
DEFAULT_RULES = {"form_sets": None, "same_as_english": frozenset(), "final_marks": {}, "paragraphs": {},
                 "typography": None, "letters": None, "shared_texts": None, "quoted_labels": {}, "quotes": None}
FINAL_MARKS = ".?:!\u2026\u3002\uff1f\uff1a"
STATUSES = ("draft", "complete")

TYPES = {"String": "S", "int": "I", "num": "N", "Object": "O"}

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr
constinit const_cast continue co_await co_return co_yield decltype default
delete do double dynamic_cast else enum explicit export extern false float for
friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct
switch template this thread_local throw true try typedef typeid typename union
unsigned using virtual void volatile wchar_t while xor xor_eq
final override import module
""".split())

INVISIBLE = re.compile(
    "[\u00a0\u00ad\u034f\u061c\u115f\u1160\u17b4\u17b5\u180e\u2000-\u200f"
    "\u2028-\u202f\u205f-\u206f\u3000\u3164\ufeff\uffa0]")
SPECIAL_SPACE = re.compile("[\u00a0\u1680\u2000-\u200b\u202f\u205f\u2060\u3000\ufeff]")
KEY_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")
IDENT_RE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


class GenError(Exception):
    pass


def accessor_name(key):
    return key + "_" if key in CPP_KEYWORDS else key


def line_of(raw, key, occurrence):
    """1-based line of the n-th (0-based) occurrence of "key": in raw."""
    pat = re.compile(r'"' + re.escape(key) + r'"\s*:')
    for i, m in enumerate(pat.finditer(raw)):
        if i == occurrence:
            return raw.count("\n", 0, m.start()) + 1
    return 0


def load_catalogue(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        raw = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise GenError("%s:%d: not valid UTF-8 (byte 0x%02X)"
                       % (path, data.count(b"\n", 0, e.start) + 1, data[e.start]))
    m = INVISIBLE.search(raw)
    if m:
        line = raw.count("\n", 0, m.start()) + 1
        raise GenError("%s:%d: invisible character U+%04X written raw; write it as \\u%04X"
                       % (path, line, ord(m.group(0)), ord(m.group(0))))

    def pairs_hook(pairs):
        seen = {}
        for k, _ in pairs:
            if k in seen:
                raise GenError("%s:%d: duplicate key \"%s\" (first at line %d)"
                               % (path, line_of(raw, k, 1), k, line_of(raw, k, 0)))
            seen[k] = True
        return dict(pairs)

    try:
        data = json.loads(raw, object_pairs_hook=pairs_hook)
    except json.JSONDecodeError as e:
        raise GenError("%s:%d: not valid JSON: %s" % (path, e.lineno, e.msg))
    if not isinstance(data, dict):
        raise GenError("%s: the catalogue must be a JSON object" % path)
    return raw, data


def parse_message(text, where):
    """Returns a list of nodes: str, ("arg", name), ("plural", name, {cat: nodes})."""
    pos = 0

    def fail(msg, at):
        raise GenError("%s: %s at offset %d in %r" % (where, msg, at, text))

    def skip_ws(i):
        while i < len(text) and text[i] in " \t\n":
            i += 1
        return i

    def ident(i):
        m = IDENT_RE.match(text, i)
        if not m:
            fail("expected a name", i)
        return m.group(0), m.end()

    def parse(i, depth):
        nodes = []
        lit = []
        while i < len(text):
            c = text[i]
            if c == "{":
                if lit:
                    nodes.append("".join(lit))
                    lit = []
                node, i = placeholder(i + 1, depth)
                nodes.append(node)
            elif c == "}":
                if depth == 0:
                    fail("unmatched '}'", i)
                break
            else:
                lit.append(c)
                i += 1
        if lit:
            nodes.append("".join(lit))
        return nodes, i

    def placeholder(i, depth):
        start = i - 1
        i = skip_ws(i)
        name, i = ident(i)
        i = skip_ws(i)
        if i < len(text) and text[i] == "}":
            return ("arg", name), i + 1
        if i >= len(text) or text[i] != ",":
            fail("expected '}' or ',' after placeholder name", i)
        i = skip_ws(i + 1)
        kind, i = ident(i)
        if kind != "plural":
            fail("only plural selections are supported, not '%s'" % kind, i)
        i = skip_ws(i)
        if i >= len(text) or text[i] != ",":
            fail("expected ',' after 'plural'", i)
        i += 1
        forms = {}
        while True:
            i = skip_ws(i)
            if i >= len(text):
                fail("unterminated plural selection", start)
            if text[i] == "}":
                i += 1
                break
            cat, i = ident(i)
            if cat in forms:
                fail("plural form '%s' given twice" % cat, i)
            i = skip_ws(i)
            if i >= len(text) or text[i] != "{":
                fail("expected '{' after plural form '%s'" % cat, i)
            sub, i = parse(i + 1, depth + 1)
            if i >= len(text) or text[i] != "}":
                fail("unterminated plural form '%s'" % cat, i)
            forms[cat] = sub
            i += 1
        if "other" not in forms:
            fail("plural selection without an 'other' form", start)
        return ("plural", name, forms), i

    nodes, pos = parse(0, 0)
    if pos != len(text):
        fail("unmatched '}'", pos)
    return nodes


def walk(nodes):
    """Yields (kind, name, categories) for every placeholder use."""
    for n in nodes:
        if isinstance(n, str):
            continue
        if n[0] == "arg":
            yield ("arg", n[1], None)
        else:
            yield ("plural", n[1], list(n[2].keys()))
            for sub in n[2].values():
                yield from walk(sub)


def check_message(lang, key, text, placeholders, where, reference_uses=None):
    if not isinstance(text, str):
        raise GenError("%s: the text of \"%s\" must be a string" % (where, key))
    nodes = parse_message(text, "%s: \"%s\"" % (where, key))
    allowed = PLURAL_CATEGORIES[lang.split("_")[0]]
    used = set()
    for kind, name, cats in walk(nodes):
        if name not in placeholders:
            raise GenError("%s: \"%s\" uses the placeholder {%s}, which the reference does not declare"
                           % (where, key, name))
        used.add(name)
        if kind == "plural":
            if placeholders[name] not in ("int", "num"):
                raise GenError("%s: \"%s\" selects a plural form by {%s}, which is not a number"
                               % (where, key, name))
            for c in cats:
                if c not in allowed:
                    raise GenError("%s: \"%s\" has the plural form '%s', which %s does not have (it has: %s)"
                                   % (where, key, c, lang, ", ".join(allowed)))
    if reference_uses is not None:
        missing = [p for p in placeholders if p in reference_uses and p not in used]
        if missing:
            raise GenError("%s: \"%s\" lacks the placeholder%s %s of the reference text"
                           % (where, key, "s" if len(missing) > 1 else "",
                              ", ".join("{%s}" % p for p in missing)))
    return used


def literal_text(nodes):
    """The literal pieces of a message, forms included, joined by NUL so that
    no rule sees two pieces as one."""
    parts = []
    for n in nodes:
        if isinstance(n, str):
            parts.append(n)
        elif n[0] == "plural":
            for sub in n[2].values():
                parts.append(literal_text(sub))
    return "\x00".join(parts)


def final_mark(nodes, equivalents=None):
    """The closing punctuation of a message that ends in literal text ("" for
    none), or None when it ends in a placeholder or a plural selection.
    equivalents maps a language's own marks to the English ones they answer."""
    if not nodes or not isinstance(nodes[-1], str):
        return None
    end = nodes[-1].rstrip(" ")
    if not end:
        return None
    if equivalents and end[-1] in equivalents:
        return equivalents[end[-1]]
    return end[-1] if end[-1] in FINAL_MARKS else ""


def selections(nodes):
    for n in nodes:
        if isinstance(n, str) or n[0] != "plural":
            continue
        yield n
        for sub in n[2].values():
            yield from selections(sub)


# Words shown after a number the screen puts beside them: their forms agree
# with the count but never insert it.
COUNT_WORD_KEYS = frozenset({"groupCountUnit", "hours", "proxyCountLabel", "proxyGroupCountLabel", "ruleCountLabel"})


def check_translation(lang, key, text, nodes, ref_text, ref_nodes, is_fixed):
    """The language's rules for one text; returns (rule, problem) pairs.

    Rules: plural form sets of the language, a form without its number only
    as "one"; NFC, no tab or carriage return, line breaks exactly where the
    English has them (or the language's own paragraphs), spaces at the edges
    as in English; texts equal to English exactly the listed ones; the final
    mark of the English text; the script of the language; its typography."""
    rules = LANGUAGE_RULES.get(lang, DEFAULT_RULES)
    problems = []

    for _, name, forms in selections(nodes):
        given = set(forms)
        if rules["form_sets"] is not None and given not in rules["form_sets"]:
            problems.append(("plural", "the selection by {%s} gives the forms %s; %s wants %s"
                             % (name, ", ".join(c for c in ALL_CATEGORIES if c in given), lang,
                                " or ".join(", ".join(c for c in ALL_CATEGORIES if c in s)
                                            for s in rules["form_sets"]))))
        for cat, sub in forms.items():
            inserted = {u[1] for u in walk(sub) if u[0] == "arg"}
            if cat != "one" and key not in COUNT_WORD_KEYS and not inserted & {name, name + "Text"}:
                problems.append(("plural", "the form '%s' does not insert {%s}; only 'one' may leave out its number"
                                 % (cat, name)))

    if not unicodedata.is_normalized("NFC", text):
        problems.append(("unicode", "is not in Unicode normal form C"))
    for ch, what in (("\t", "a tab"), ("\r", "a carriage return")):
        if ch in text:
            problems.append(("unicode", "holds %s" % what))
    paragraphs = rules["paragraphs"].get(key)
    if paragraphs is not None:
        pieces = text.split("\n\n")
        if len(pieces) != paragraphs or any(not p or "\n" in p or p != p.strip(" ") for p in pieces):
            problems.append(("lines", "must be %d paragraph%s separated by one empty line each"
                             % (paragraphs, "s" if paragraphs > 1 else "")))
    elif text.count("\n") != ref_text.count("\n"):
        problems.append(("lines", "holds %d line break%s where the English text has %d"
                         % (text.count("\n"), "" if text.count("\n") == 1 else "s", ref_text.count("\n"))))
    for edge, test in (("start", lambda t: t[:1].isspace()), ("end", lambda t: t[-1:].isspace())):
        if test(text) != test(ref_text) and key not in rules.get("edge_spaces", {}).get(edge, ()):
            problems.append(("spaces", "%s white space at its %s, unlike the English text"
                             % ("has" if test(text) else "lacks the", edge)))

    if key in rules["same_as_english"]:
        if text != ref_text:
            problems.append(("english", "must stay the English text %r" % ref_text))
    elif text == ref_text and re.search(r"[^\W\d_]", literal_text(nodes)):
        # A text of placeholders and punctuation alone has nothing to translate.
        problems.append(("english", "is left in English; only %s keep the English text"
                         % (", ".join(sorted(rules["same_as_english"])) or "no keys")))
    else:
        letters = rules["letters"]
        literal = literal_text(nodes)
        if letters and key not in letters[2] and re.search("[A-Za-z]", literal) \
                and not re.search("[%s]" % letters[1], literal):
            problems.append(("english", "has Latin letters but no %s ones: it looks untranslated" % letters[0]))

    english = final_mark(ref_nodes)
    want = rules.get("mark_map", {}).get(english, english)
    if key in rules["final_marks"]:
        want = english = rules["final_marks"][key]
    got = final_mark(nodes, rules.get("mark_equivalents"))
    if want is not None and got is not None and got != want:
        problems.append(("punctuation", "ends %s where the English text ends %s%s"
                         % ("in %r" % got if got else "without a final mark",
                            "in %r" % english if english else "without one",
                            " (%r here)" % want if want != english else "")))

    if rules["typography"]:
        for p in rules["typography"](key, literal_text(nodes), is_fixed):
            problems.append(("typography", p))
    if rules.get("message_rules"):
        problems.extend(rules["message_rules"](key, nodes, is_fixed))
    return problems


def check_catalogue(lang, data, meta):
    """Rules across texts: the shared texts and the quoted labels."""
    rules = LANGUAGE_RULES.get(lang, DEFAULT_RULES)
    problems = []
    if rules["shared_texts"] is not None:
        by_text = {}
        for k, t in data.items():
            if not meta.get(k):
                by_text.setdefault(t, set()).add(k)
        for t, ks in by_text.items():
            if len(ks) > 1 and frozenset(ks) not in rules["shared_texts"]:
                problems.append(("shared", "%s share the text %r; only %s may"
                                 % (", ".join(sorted(ks)), t, "the listed groups")))
        # A count word of a language with one plural form shows one text.
        def shown(t):
            m = re.fullmatch(r"\{count, plural, other \{([^{}]*)\}\}", t)
            return m.group(1) if m else t
        for group in rules["shared_texts"]:
            texts = {shown(data[k]) for k in group if k in data}
            if len(texts) > 1:
                problems.append(("shared", "%s must share one text" % ", ".join(sorted(group))))
    for k, labels in rules["quoted_labels"].items():
        if k not in data:
            continue
        quotes = rules.get("label_quotes", {}).get(k, rules["quotes"])
        for label in labels:
            if label in data and quotes[0] + data[label] + quotes[1] not in data[k]:
                problems.append(("labels", "\"%s\" must quote the text of %s as %s%s%s"
                                 % (k, label, quotes[0], data[label], quotes[1])))
    return problems


def c_string(s):
    out = ['"']
    for ch in s.encode("utf-8"):
        if ch == 0x22:
            out.append('\\"')
        elif ch == 0x5C:
            out.append("\\\\")
        elif 0x20 <= ch < 0x7F:
            out.append(chr(ch))
        else:
            out.append("\\%03o" % ch)
    out.append('"')
    return "".join(out)


CPP_ARG_TYPES = {"String": "const QString&", "int": "qint64", "num": "double", "Object": "const MessageArg&"}


def generate(catalogues, out_dir, statuses):
    (ref_lang, ref_path), others = catalogues[0], catalogues[1:]
    raw, ref = load_catalogue(ref_path)
    keys = sorted(k for k in ref if not k.startswith("@"))
    meta = {}
    for k, v in ref.items():
        if k.startswith("@"):
            base = k[1:]
            if base not in ref:
                raise GenError("%s:%d: \"%s\" describes a key that does not exist"
                               % (ref_path, line_of(raw, k, 0), k))
            if not isinstance(v, dict) or not isinstance(v.get("placeholders", {}), dict):
                raise GenError("%s:%d: \"%s\" must hold a \"placeholders\" object" % (ref_path, line_of(raw, k, 0), k))
            phs = {}
            for name, spec in v.get("placeholders", {}).items():
                t = spec.get("type") if isinstance(spec, dict) else None
                if t not in TYPES:
                    raise GenError("%s:%d: placeholder {%s} of \"%s\" needs a type (%s)"
                                   % (ref_path, line_of(raw, k, 0), name, base, ", ".join(TYPES)))
                if not IDENT_RE.fullmatch(name):
                    raise GenError("%s: placeholder name %r of \"%s\" is not a name" % (ref_path, name, base))
                phs[name] = t
            meta[base] = phs
    uses = {}
    for k in keys:
        if not KEY_RE.match(k):
            raise GenError("%s:%d: key \"%s\" is not a lower camel case ASCII identifier"
                           % (ref_path, line_of(raw, k, 0), k))
        where = "%s:%d" % (ref_path, line_of(raw, k, 0))
        phs = meta.get(k, {})
        used = check_message(ref_lang, k, ref[k], phs, where)
        unused = [p for p in phs if p not in used]
        if unused:
            raise GenError("%s: \"%s\" declares %s but never uses it" % (where, k, ", ".join("{%s}" % p for p in unused)))
        uses[k] = used
    keyset = set(keys)
    ref_nodes = {k: parse_message(ref[k], k) for k in keys}
    translations = []
    problems = []
    for lang, path in others:
        traw, data = load_catalogue(path)
        for k, text in data.items():
            where = "%s:%d" % (path, line_of(traw, k, 0))
            if k.startswith("@"):
                raise GenError("%s: \"%s\": placeholders are declared only in the %s catalogue" % (where, k, ref_lang))
            if k not in keyset:
                raise GenError("%s: key \"%s\" is not in the %s catalogue" % (where, k, ref_lang))
            check_message(lang, k, text, meta.get(k, {}), where, uses[k])
            nodes = parse_message(text, where)
            for rule, p in check_translation(lang, k, text, nodes, ref[k], ref_nodes[k], not meta.get(k)):
                problems.append("%s: \"%s\" [%s] %s" % (where, k, rule, p))
        for rule, p in check_catalogue(lang, data, meta):
            problems.append("%s: %s" % (path, "[%s] %s" % (rule, p)))
        state = statuses.get(lang, "draft")
        missing = [k for k in keys if k not in data]
        if state == "complete" and missing:
            problems.append("%s: [keys] the catalogue is complete but lacks %d key%s: %s%s"
                            % (path, len(missing), "" if len(missing) == 1 else "s", ", ".join(missing[:20]),
                               ", ..." if len(missing) > 20 else ""))
        translations.append((lang, data))
    if problems:
        shown = problems[:200]
        raise GenError("\n".join(shown) + ("\n... and %d more" % (len(problems) - len(shown))
                                             if len(problems) > len(shown) else ""))

    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "generated_accessors.inc"), accessors_decl(keys, meta))
    write(os.path.join(out_dir, "generated_accessors.cpp"), accessors_def(keys, meta))
    write(os.path.join(out_dir, "generated_catalogues.cpp"),
          catalogues_def(keys, meta, ref, ref_lang, translations))


def write(path, text):
    # Leave an unchanged file alone so that nothing recompiles.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


HEADER = "// Generated by tools/l10n_gen/l10n_gen.py from app/l10n/catalogues/*.json. Do not edit.\n"


def signature(k, phs, qualified):
    params = ", ".join("%s %s" % (CPP_ARG_TYPES[t], n) for n, t in phs.items())
    name = ("AppLocalizations::" if qualified else "") + accessor_name(k)
    return "QString %s(%s) const" % (name, params)


def accessors_decl(keys, meta):
    lines = [HEADER, "// Included inside class AppLocalizations: one accessor per message key.\n"]
    for k in keys:
        lines.append("%s;\n" % signature(k, meta.get(k, {}), False))
    return "".join(lines)


def accessors_def(keys, meta):
    lines = [HEADER, '#include "app/l10n/app_localizations.h"\n\nnamespace quorvex {\n\n']
    for i, k in enumerate(keys):
        phs = meta.get(k, {})
        if phs:
            args = ", ".join("MessageArg(%s)" % n for n in phs)
            body = "return AppLocalizations::message(l10n::MessageId(%d), {%s});" % (i, args)
        else:
            body = "return AppLocalizations::message(l10n::MessageId(%d));" % i
        lines.append("%s { %s }\n" % (signature(k, phs, True), body))
    lines.append("\n}  // namespace quorvex\n")
    return "".join(lines)


def catalogues_def(keys, meta, ref, ref_lang, translations):
    index = {k: i for i, k in enumerate(keys)}
    out = [HEADER, '#include "app/l10n/catalogue_data.h"\n\nnamespace quorvex::l10n::data {\n\n']
    out.append("const MessageSpec kMessages[] = {\n")
    for k in keys:
        phs = meta.get(k, {})
        names = ",".join(phs.keys())
        types = "".join(TYPES[t] for t in phs.values())
        out.append("    {%s, %s, %s, %s, %s},\n" % (c_string(k), c_string(accessor_name(k)), c_string(ref[k]),
                                                   c_string(names), c_string(types)))
    out.append("};\n\nconst std::size_t kMessageCount = %d;\n\n" % len(keys))
    for lang, data in translations:
        ident = lang.replace("-", "_")
        if data:
            out.append("const TranslatedMessage kTranslation_%s[] = {\n" % ident)
            for k in sorted(data):
                out.append("    {%d, %s},\n" % (index[k], c_string(data[k])))
            out.append("};\n\n")
    out.append("const CatalogueSpec kCatalogues[] = {\n")
    out.append("    {%s, nullptr, 0},\n" % c_string(ref_lang))
    for lang, data in translations:
        ident = lang.replace("-", "_")
        if data:
            out.append("    {%s, kTranslation_%s, %d},\n" % (c_string(lang), ident, len(data)))
        else:
            out.append("    {%s, nullptr, 0},\n" % c_string(lang))
    out.append("};\n\nconst std::size_t kCatalogueCount = %d;\n\n" % (1 + len(translations)))
    out.append("const PluralCategoriesSpec kPluralCategories[] = {\n")
    for lang in sorted(PLURAL_CATEGORIES):
        out.append("    {%s, %s},\n" % (c_string(lang), c_string(" ".join(PLURAL_CATEGORIES[lang]))))
    out.append("};\n\nconst std::size_t kPluralCategoriesCount = %d;\n\n" % len(PLURAL_CATEGORIES))
    out.append("}  // namespace quorvex::l10n::data\n")
    return "".join(out)


def load_statuses(path, langs):
    with open(path, encoding="utf-8") as f:
        try:
            data = json.load(f)
        except json.JSONDecodeError as e:
            raise GenError("%s:%d: not valid JSON: %s" % (path, e.lineno, e.msg))
    if not isinstance(data, dict):
        raise GenError("%s: must be an object of language: state" % path)
    for lang, state in data.items():
        if state not in STATUSES:
            raise GenError("%s: the state of %s must be %s, not %r" % (path, lang, " or ".join(STATUSES), state))
    for lang in langs:
        if lang not in data:
            raise GenError("%s: no state for the %s catalogue" % (path, lang))
    return data


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True, help="folder for the generated files")
    ap.add_argument("--status", metavar="PATH", help="each translation's state: draft or complete")
    ap.add_argument("--catalogue", action="append", required=True, metavar="LANG=PATH",
                    help="a catalogue; the first one is the reference")
    opts = ap.parse_args(argv)
    catalogues = []
    for c in opts.catalogue:
        lang, sep, path = c.partition("=")
        if not sep or not lang:
            ap.error("--catalogue wants LANG=PATH, got %r" % c)
        if lang.split("_")[0] not in PLURAL_CATEGORIES:
            ap.error("no plural rules known for language %r" % lang)
        catalogues.append((lang, path))
    try:
        statuses = load_statuses(opts.status, [lang for lang, _ in catalogues[1:]]) if opts.status else {}
        generate(catalogues, opts.out, statuses)
    except GenError as e:
        print("l10n_gen: error: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("l10n_gen: error: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
