/*
 * Builds the Portuguese help page of quarvel-replay from one fixed text with two gaps, filled on
 * each call with the line speeds and the time-bearing sentence types. Both lists come from the
 * functions that also word the refusals in options.cpp, so the two places agree on them. The rest
 * is written by hand: option names, defaults and limits change here only when this text is edited.
 */
#include "helptext.h"

#include "nmea/sentence.h"
#include "serial/linesettings.h"

namespace quarvel {

// A row added, renamed or removed in kOptions in options.cpp calls for the same change here: Qt's
// parser gets empty descriptions there, so no help is generated from that table. The interval's
// and the rate's limits are checked against constants of ReplayOptions, which this text does not
// read.
QString helpText()
{
    // %1 takes the speeds and %2 the sentence types, both in a single arg() call: they are
    // replaced in one pass, so a "%2" inside the first value would not be filled in turn. Another
    // percent sign followed by a digit in this text would count as a place marker and could change
    // which value goes where. The pieces are joined with nothing between them, so each row carries
    // its own line break, and a description that continues repeats the indent to stay in its
    // column.
    return QStringLiteral(
        "Uso: quarvel-replay [opções] ARQUIVO...\n"
        "Envia as linhas dos ARQUIVOs, na ordem em que foram informados, uma por intervalo,\n"
        "cada uma seguida de CR LF, a todas as saídas ao mesmo tempo e em ciclo (a última linha\n"
        "é enviada mais uma vez e o ciclo recomeça). É preciso ao menos uma saída, a não ser\n"
        "com --check.\n"
        "\n"
        "  -p, --port N               porta serial pelo número, na numeração da janela do quarvel\n"
        "  -d, --device CAMINHO       porta serial pelo caminho do dispositivo\n"
        "  -s, --speed BIT/S          velocidade da linha, 8N1:\n"
        "                             %1 (padrão 9600)\n"
        "      --pty LINK             cria uma porta serial virtual (pseudoterminal) e um link\n"
        "                             simbólico LINK para ela\n"
        "      --tcp [ENDEREÇO:]PORTA envia as mesmas linhas a todos os clientes conectados\n"
        "                             (endereço padrão 127.0.0.1; a porta 0 pede uma porta livre)\n"
        "      --udp HOST:PORTA       envia cada linha como um datagrama\n"
        "  -i, --interval MS          tempo entre as linhas (padrão 1000; de 10 a 3.600.000)\n"
        "  -t, --log-time             segue o relógio do registro em vez do intervalo: as linhas\n"
        "                             de cada época (uma linha com horário e as seguintes, até\n"
        "                             o próximo horário) saem juntas, no ritmo em que foram\n"
        "                             gravadas; o relógio é o “c:” dos blocos de etiquetas, a\n"
        "                             hora do registrador antes da sentença, a hora Unix depois\n"
        "                             da soma de verificação ou a primeira sentença com horário\n"
        "                             (%2), nessa ordem\n"
        "  -r, --rate FATOR           com -t, reproduz FATOR vezes mais rápido, de 0,1 a 100\n"
        "      --clock RELÓGIO        com -t, segue este relógio em vez do primeiro do registro:\n"
        "                             tag (o “c:” dos blocos de etiquetas NMEA 4.10), prefix (a\n"
        "                             hora do registrador antes da sentença), suffix (a hora\n"
        "                             Unix depois da soma de verificação) ou o emissor e o\n"
        "                             tipo de uma sentença com horário, como GPZDA\n"
        "      --strip                envia só as sentenças: sem a hora do registrador, sem os\n"
        "                             blocos de etiquetas e sem as linhas de comentário (“#”)\n"
        "      --now                  dá às sentenças, ao “c:” dos blocos de etiquetas e à hora\n"
        "                             do registrador o momento em que cada linha sai, e refaz\n"
        "                             as somas de verificação\n"
        "      --check                verifica se cada linha é uma sentença NMEA 0183 (com a hora\n"
        "                             do registrador e o bloco de etiquetas, se houver); sem\n"
        "                             saídas, só verifica\n"
        "  -c, --cycles N             encerra depois de N ciclos (padrão: sem limite)\n"
        "  -q, --quiet                não copia para a saída padrão o que os dispositivos enviam\n"
        "      --list-ports           mostra a numeração das portas (N = dispositivo) e sai\n"
        "  -h, --help                 mostra esta ajuda e sai\n"
        "      --version              mostra a versão e sai\n"
        "\n"
        "O que a porta serial, a porta virtual e os clientes TCP enviam vai para a saída padrão,\n"
        "sem mudança. Num terminal, uma linha de estado na saída de erro padrão mostra o\n"
        "andamento.\n"
        "\n"
        "Código de saída: 0 ao fim dos ciclos pedidos ou com SIGINT, SIGTERM ou SIGHUP; 1 quando\n"
        "não é possível usar um arquivo ou uma saída no início, ou quando --check, sem saídas,\n"
        "encontra uma linha com erro (avisos não contam); 2 para uso incorreto.\n")
        .arg(LineSettings::offeredText(LineSettings::Speeds::Replay), timeBearingTypesText());
}

} // namespace quarvel
