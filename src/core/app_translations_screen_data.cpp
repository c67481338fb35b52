#include "core/app_translations_data.h"

namespace AppTranslations::Data {

// English, Japanese, Simplified Chinese, Vietnamese, Spanish.
const TranslationRow kScreenLanguageBatch[2] = {
    {"Yes", "はい", "是", "Có", "Sí"},
    {"No", "いいえ", "否", "Không", "No"},
};

}  // namespace AppTranslations::Data
