#include "LibDate/date/wzdateparser.h"

#include <cctype>

WZDateExp WZDateParser::parse_date(const std::string& text)
{
    WZDateExp exp;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        exp.add_term(WZDateExpTerm::Blank, 0);
    else
        exp.add_term(WZDateExpTerm::Invalid, 0);
    return exp;
}

void WZDateParser::split_tokens(std::vector<std::string>& tokens, const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c) || c == '.') {
            const size_t start = i;
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            tokens.push_back(text.substr(start, i - start));
        } else if (std::isalpha(c)) {
            std::string word;
            while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
            tokens.push_back(word);
        } else {
            if (std::string("#()+-/:|").find(static_cast<char>(c)) != std::string::npos)
                tokens.push_back(std::string(1, static_cast<char>(c)));
            ++i;
        }
    }
}

bool WZDateParser::compare_token(const std::string* token, char first, char last)
{
    const char c = (token == nullptr || token->empty()) ? '\0' : (*token)[0];
    if (last == '\0')
        return c == first;
    return c >= first && c <= last;
}

bool WZDateParser::compare_token(const std::string* token, const char* text)
{
    return token != nullptr && text != nullptr && token->compare(0, std::string(text).size(), text) == 0;
}
