/*
 * Holds the fixed display data of character creation: four races, each with seven innate bonuses
 * and a help text, and one help text for each of the seven attributes. Each accessor builds its
 * array in a function-local static on the first call and returns a reference to it. Callers may
 * keep that reference for the life of the program. Bonus index i and attributeHelp()[i] describe
 * the same attribute, in the order given in the header.
 */
#include "character/CreationTexts.h"

namespace qp::creation {

const std::array<Race, 4>& races() {
    // Each race's bonus array matches its help text. For example, 人族 {0, 1, 1, 0, 0, 0, 0} sets 悟性
    // (index 1) and 心境 (index 2) to +1, and 魔族 {1, 0, 0, 0, 0, 0, 1} sets 体质 (index 0) and 身法
    // (index 6) to +1, as their texts say.
    static const std::array<Race, 4> all{{
        {QStringLiteral("人族"),
         {0, 1, 1, 0, 0, 0, 0},
         QStringLiteral("人族先天拥有更高的心境和悟性。\r\n\r\n先天：\r\n\r\n心境+1\r\n\r\n悟性+1")},
        {QStringLiteral("妖族"),
         {2, 0, 0, 0, 0, 0, 0},
         QStringLiteral("妖族天生拥有更强的躯体。\r\n\r\n先天：\r\n\r\n体质+2")},
        {QStringLiteral("魔族"),
         {1, 0, 0, 0, 0, 0, 1},
         QStringLiteral("魔族先天拥有不错的躯体和更高的身法。\r\n\r\n先天：\r\n\r\n体质+1\r\n\r\n身法+1")},
        {QStringLiteral("古族"),
         {1, 1, 1, 1, 1, 1, 1},
         QStringLiteral("古族作为天地法则的宠儿，先天全方面都有着优异的天赋。\r\n\r\n"
                        "不过作为法则的宠儿，同样也是有着非常可怕的代价。\r\n\r\n"
                        "那就是古族在每一个大境界的突破难度，都要比其他种族高5-10倍！\r\n\r\n"
                        "（暂未开放）\r\n\r\n先天：\r\n\r\n体质+1\r\n\r\n悟性+1\r\n\r\n心境+1\r\n\r\n"
                        "神识+1\r\n\r\n灵魂+1\r\n\r\n气运+1\r\n\r\n身法+1\r\n")},
    }};
    // The array is built once, and later calls return the same object.
    return all;
}

const std::array<QString, 7>& attributeHelp() {
    // Indexed like Race::bonuses: index 0 is the help text for 体质 and index 6 the help text for
    // 身法.
    static const std::array<QString, 7> all{
        QStringLiteral("体质是决定生命值高低的最主要属性，计算格式：1点体质=100点生命值。\r\n\r\n"
                       "不过天地间，不乏能够增长体质的灵丹妙药、天材地宝。\r\n\r\n皮糙肉厚，先从体质开始~！"),
        QStringLiteral("悟性点会直接影响到创建或学习功法、神通、感悟大道、感悟天道等的速度，"
                       "天地间或许也会有提升悟性的天材地宝。"),
        QStringLiteral("心境的高低会直接影响修行的速度。\r\n\r\n传说在天地间也会有很多触发提升心境的人文物理呢！"),
        QStringLiteral("神识高者可洞悉一切，在实战中，神识高的一方通常探查神识低的一方则不会被发现。\r\n\r\n"
                       "所以在一定程度上，掌握是否与对方战斗的主动权！\r\n\r\n"
                       "神识极难提升，不过修仙世界旷阔，或许也会有能够提升神识的功法或者灵丹妙药呢？"),
        QStringLiteral(
            "灵魂力量在一定程度上，可以在战斗中具备一定的压制效果，并且在死亡后，"
            "强大的灵魂可以让你在世界上逗留更久，甚至可以进行夺舍。\r\n\r\n"
            "夺舍成功后，其他人灵魂进入轮回，你则替代其他人继续活下去，并且会获得一定的罪恶值和因果。\r\n\r\n"
            "灵魂力提升的难度非常大，或许会有前辈们创建专修灵魂的功法，幸运的话，"
            "或许还能找到提升灵魂的灵药和奇物。"),
        QStringLiteral("气运值比较特殊，不可能靠任何外物来提升，但或许做善事，帮助其他人会积累气运值。\r\n\r\n"
                       "气运值越高，越容易发现天地间的一些奇珍异宝、天地灵物、甚至一些前辈留下的遗迹，"
                       "也只可能被气运值高的修士发现。"),
        QStringLiteral("身法的高低决定战斗的先后手，以及逃跑和追击的能力。\r\n\r\n更高的身法，往往掌握着战斗的主动权。"
                       "\r\n\r\n天地间也有不少天才灵宝以及大能者创造的提升身法的功法或许也可以后天提升,"
                       "想必也是极佳的选择。"),
    };
    return all;
}

} // namespace qp::creation
