select codigo_nf,serie_nf,data_nf,desc_tm,vrtotal_nf,codigo_nfp,
descricao,t.cod_ncm,nome_ncm,qtde, valor,orig,  vt
from (
select codigo_nf,serie_nf,data_nf,desc_tm,sum(vrtotal_nf) vrtotal_nf,codigo_nfp,
descricao,cod_ncm,sum(qtde) qtde,sum(valor) valor,orig,sum(vt) vt
from(
select s.codigo_nf,s.serie_nf,s.data_nf,desc_tm,s.vrtotal_nf,p.codigo_nfp ,
i.descricao,i.cod_ncm,p.qtde,p.valor,'NF'orig, p.vr_total vt
from sinf s
inner join sipronfs p on s.codigo_nf = p.codigo_nf and s.serie_nf = p.serie_nf
inner join item i on p.codigo_nfp = i.codItem
inner join tipomov on s.natoper_nf = codigo_tm  and soma_fat =  'X'
where  nf_can <> 'S'

AND s.data_nf between ('01/01/2017') AND ('31/12/2017')


UNION ALL

select c.cupom ,'' serie,c.data,tp.desc_tm,c.vr_vendas,m.codpro_pro,
i.descricao,i.cod_ncm,m.qtde,m.custunit,'CUPOM' orig,vr_total
from ecfmovim c
inner join sdadecf  d  on 1=1
inner join tipomov tp on d.tp_mov = tp.codigo_tm  and soma_fat =  'X'
inner join siproecf m on m.cupom_pro = c.cupom and m.cod_imp = c.impressora
inner join item     i  on i.coditem    = m.codpro_pro
where m.itemcan <> 'S' and c.status <> 'C'

and c.data between ('01/01/2017') AND ('31/12/2017')

) n
group by n.cod_ncm,codigo_nfp, descricao,codigo_nf,serie_nf,data_nf,desc_tm,orig


) t
left join SINCM n on codigo_ncm = t.cod_ncm
group by t.cod_ncm,nome_ncm,codigo_nfp, descricao,qtde,valor,vt,
codigo_nf,serie_nf,data_nf,desc_tm,orig,vrtotal_nf
order by t.cod_ncm,codigo_nf,codigo_nfp